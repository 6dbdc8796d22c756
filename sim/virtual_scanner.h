#pragma once
// The virtual scanner: the scanner model behind the platform interface, with
// a bus of HID collections, handles, events and bounded transfers. With
// count=N the bus holds N scanners, each on its own port (v1 ... vN) with
// its own model, faults and flash file. Its time
// is virtual unless asked otherwise: a sleep or a time-out moves its clock on
// instead of waiting, so a minute of searching takes no time in a test.
// With several scanners each thread that opens one for transfers (a job)
// runs on a clock of its own, and that scanner's answers, departure and
// return on the job's: one job's waits never move another's scanner on, so
// each job sees what it would see alone. Scanners no job holds, and threads
// that hold none, share the bus's clock.
// Thread-safe: one mutex guards everything, since a dialog's worker drives
// transfers while its UI thread may read the counts.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_lock.h"
#include "link/platform.h"
#include "sim/scanner_model.h"
#include "sim/virtual_options.h"

// The unrelated device that every listing holds, ahead of the scanner.
inline constexpr std::uint16_t SIM_MOUSE_VID = 0x046D;
inline constexpr std::uint16_t SIM_MOUSE_PID = 0xC077;

// How long the scanner waits for its answer to "%%SpecCodeFC" to be fetched
// before it drops off the bus anyway.
inline constexpr std::uint32_t DEPARTURE_GRACE_MS = 1000;

class VirtualScanner : public hid::Platform {
 public:
  using TraceSink = std::function<void(const std::string&)>;

  explicit VirtualScanner(const VirtualOptions& options = {});
  ~VirtualScanner() override;
  VirtualScanner(const VirtualScanner&) = delete;
  VirtualScanner& operator=(const VirtualScanner&) = delete;

  hid::InterfaceSet OpenInterfaceSet() override;
  bool InterfacePath(hid::InterfaceSet set, unsigned index, std::string& path) override;
  void CloseInterfaceSet(hid::InterfaceSet set) override;
  std::string InterfacePort(const std::string& path) override;
  hid::Handle Open(const std::string& path, hid::OpenMode mode) override;
  void Close(hid::Handle handle) override;
  bool GetAttributes(hid::Handle handle, hid::Attributes& attributes) override;
  bool GetCaps(hid::Handle handle, hid::Caps& caps) override;
  hid::Wait OpenWait() override;
  void CloseWait(hid::Wait event) override;
  hid::Transfer Write(hid::Handle handle, hid::Wait event, const std::uint8_t* data, std::size_t length,
                      std::uint32_t timeoutMs) override;
  hid::Transfer Read(hid::Handle handle, hid::Wait event, std::uint8_t* data, std::size_t length,
                     std::uint32_t timeoutMs) override;
  void Sleep(std::uint32_t ms) override;
  hid::LocalTime Now() override;
  std::string LastErrorText() override;
  // The virtual bus has no rights to withhold.
  bool LastOpenWasRefused() override { return false; }

  // Each report both ways as one line of hex, when the options ask for a
  // trace. Called outside the lock, on the thread that made the transfer.
  void SetTraceSink(TraceSink callback);

  std::optional<std::string> Scan(std::string_view barcode);
  std::vector<std::string> ProtocolErrors();
  std::vector<Report> OutputReports();  // every report that reached the scanner, in order
  std::uint64_t ElapsedMs();
  unsigned OpenHandles();
  unsigned OpenEvents();
  unsigned OpenInterfaceSets();
  std::string SummaryLine();  // [virtual] protocol-errors=N open-handles=N open-events=N
  std::string ClockLine();    // [virtual] clock=YYYY-MM-DDTHH:MM:SS weekday=N, or clock=none

  // The device itself (the first scanner, or the one on `port`), for tests
  // and the command line; not locked, so use it only while no transfer runs.
  ScannerModel& Model() { return units_.front().model; }
  ScannerModel* ModelOn(const std::string& port);
  std::vector<std::string> Ports() const;  // "v1" ... "vN"

  // Writes the flash to flash=FILE; with count, each scanner that this
  // program opened for transfers to FILE/PORT.bin, and no other, so that
  // programs sharing the bus each save only their own. Only a flash that was
  // erased or written since it was loaded is written. False with a reason
  // when that fails.
  //
  // A flash file is held by one program at a time: flash=FILE from the
  // start, FILE/PORT.bin from the first open for transfers (which another
  // program's claim refuses), so a second program asking for it is refused
  // at once instead of both saving and one losing its data.
  bool SaveFlash(std::string* error = nullptr);
  // Why flash=FILE could not be loaded at start, or empty.
  const std::string& StartupError() const { return startupError_; }

 private:
  enum class Collection { Mouse, Keyboard, Vendor };
  static constexpr std::size_t NO_UNIT = static_cast<std::size_t>(-1);
  struct Listed {
    std::string path;
    Collection collection;
    std::size_t unit;  // NO_UNIT for the mouse
  };
  struct OpenDevice {
    Collection collection;
    hid::OpenMode mode;
    std::size_t unit;
    std::uint64_t session;  // the scanner's stay on the bus it was opened in
  };
  struct PendingAnswer {
    Report report;
    std::uint64_t dueMs;
    bool leavesBus;  // the answer to "%%SpecCodeFC"
  };
  // One scanner on the bus and what it is doing there.
  struct Unit {
    std::string port;
    ScannerModel model;
    std::string flashFile;         // flash=FILE, or FILE/PORT.bin with count
    std::uint64_t arriveAtMs = 0;  // on the bus from then on
    bool taken = false;            // opened for transfers by this program
    std::unique_ptr<files::FileLock> flashLock = std::make_unique<files::FileLock>();
    bool unplugged = false;
    std::uint64_t session = 0;
    std::optional<std::uint64_t> returnAtMs;
    std::optional<std::uint64_t> departAtMs;  // set while the "%%SpecCodeFC" answer waits
    std::deque<PendingAnswer> answers;
    std::uint32_t reports = 0;  // output reports written to the scanner, for the faults
    std::uint64_t job = 0;      // the thread whose clock it runs on; 0: the bus's
  };
  using Lock = std::unique_lock<std::mutex>;

  // With count: takes the unit's flash file at its first open for transfers
  // and loads what is there now; false when another program holds it.
  bool ClaimFlash(Unit& unit);
  std::uint64_t NowMs() const;                   // the calling thread's time
  std::uint64_t UnitMs(const Unit& unit) const;  // the time of the job that holds the scanner
  std::uint64_t& CallerClock();
  void HoldForJob(Unit& unit);                         // the calling thread's job now drives the scanner
  std::uint64_t SteadyMs() const;                      // since the start, on the steady clock
  void WaitUntil(Lock& lock, std::uint64_t targetMs);  // may return early in realtime
  void WaitFully(Lock& lock, std::uint64_t targetMs);
  void Advance();  // brings the bus up to the present time
  bool OnBus(const Unit& unit) const;
  std::vector<Listed> Listing() const;
  bool Reaches(const OpenDevice& device) const;
  void LeaveBus(Unit& unit);
  void Unplug(Unit& unit);
  void LinkFault(std::string text);
  // Checks common to both transfers; nullptr when the transfer fails at once.
  const OpenDevice* TransferTarget(const char* what, hid::Handle handle, hid::Wait event, std::size_t length);
  hid::Transfer WriteLocked(Lock& lock, hid::Handle handle, hid::Wait event, const std::uint8_t* data,
                            std::size_t length, std::uint32_t timeoutMs);
  hid::Transfer ReadLocked(Lock& lock, hid::Handle handle, hid::Wait event, std::uint8_t* data, std::size_t length,
                           std::uint32_t timeoutMs);
  void TraceReport(const char* direction, const std::uint8_t* report);
  void EmitTrace(Lock& lock);

  const VirtualOptions options_;
  std::mutex mutex_;
  std::condition_variable answered_;  // realtime reads wake when an answer is queued
  const std::chrono::steady_clock::time_point start_;
  std::uint64_t virtualMs_ = 0;                       // the bus's clock
  std::map<std::uint64_t, std::uint64_t> jobClocks_;  // each job's, by its thread
  hid::LocalTime startTime_;

  std::vector<Unit> units_;
  std::vector<std::string> linkErrors_;  // faults of the programs' calls, not of a report

  std::map<hid::Handle, OpenDevice> handles_;
  std::set<hid::Wait> events_;
  std::map<hid::InterfaceSet, std::vector<std::string>> sets_;
  std::intptr_t nextId_ = 0x100;

  std::vector<Report> outputReports_;
  TraceSink trace_;
  std::vector<std::string> pendingTrace_;
  std::string startupError_;
};
