#pragma once
// The virtual scanner: the scanner model behind the platform interface, with
// a bus of HID collections, handles, events and bounded transfers. Its time
// is virtual unless asked otherwise: a sleep or a time-out moves its clock on
// instead of waiting, so a minute of searching takes no time in a test.
// Thread-safe: one mutex guards everything, since a dialog's worker drives
// transfers while its UI thread may read the counts.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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
  ~VirtualScanner() override;  // saves the flash back to flash=FILE
  VirtualScanner(const VirtualScanner&) = delete;
  VirtualScanner& operator=(const VirtualScanner&) = delete;

  hid::InterfaceSet OpenInterfaceSet() override;
  bool InterfacePath(hid::InterfaceSet set, unsigned index, std::string& path) override;
  void CloseInterfaceSet(hid::InterfaceSet set) override;
  hid::Handle Open(const std::string& path, hid::OpenMode mode) override;
  void Close(hid::Handle handle) override;
  bool GetAttributes(hid::Handle handle, hid::Attributes& attributes) override;
  bool GetCaps(hid::Handle handle, hid::Caps& caps) override;
  hid::Event CreateJobEvent() override;
  void CloseEvent(hid::Event event) override;
  hid::Transfer Write(hid::Handle handle, hid::Event event, const std::uint8_t* data,
                      std::size_t length, std::uint32_t timeoutMs) override;
  hid::Transfer Read(hid::Handle handle, hid::Event event, std::uint8_t* data, std::size_t length,
                     std::uint32_t timeoutMs) override;
  void Sleep(std::uint32_t ms) override;
  hid::LocalTime Now() override;
  std::string LastErrorText() override;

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

  // The device itself, for tests and the command line; not locked, so use it
  // only while no transfer runs.
  ScannerModel& Model() { return model_; }

  // Writes the flash to flash=FILE; false with a reason when that fails.
  bool SaveFlash(std::string* error = nullptr);
  // Why flash=FILE could not be loaded at start, or empty.
  const std::string& StartupError() const { return startupError_; }

 private:
  enum class Collection { Mouse, Keyboard, Vendor };
  struct Listed {
    std::string path;
    Collection collection;
  };
  struct OpenDevice {
    Collection collection;
    hid::OpenMode mode;
    std::uint64_t session;  // the scanner's stay on the bus it was opened in
  };
  struct PendingAnswer {
    Report report;
    std::uint64_t dueMs;
    bool leavesBus;  // the answer to "%%SpecCodeFC"
  };
  using Lock = std::unique_lock<std::mutex>;

  std::uint64_t NowMs() const;
  void WaitUntil(Lock& lock, std::uint64_t targetMs);  // may return early in realtime
  void WaitFully(Lock& lock, std::uint64_t targetMs);
  void Advance();  // brings the bus up to the present time
  bool ScannerOnBus() const;
  std::vector<Listed> Listing() const;
  bool Reaches(const OpenDevice& device) const;
  void LeaveBus();
  void Unplug();
  void LinkFault(std::string text);
  // Checks common to both transfers; nullptr when the transfer fails at once.
  const OpenDevice* TransferTarget(const char* what, hid::Handle handle, hid::Event event,
                                   std::size_t length);
  hid::Transfer WriteLocked(Lock& lock, hid::Handle handle, hid::Event event,
                            const std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs);
  hid::Transfer ReadLocked(Lock& lock, hid::Handle handle, hid::Event event, std::uint8_t* data,
                           std::size_t length, std::uint32_t timeoutMs);
  void TraceReport(const char* direction, const std::uint8_t* report);
  void EmitTrace(Lock& lock);

  const VirtualOptions options_;
  std::mutex mutex_;
  std::condition_variable answered_;  // realtime reads wake when an answer is queued
  const std::chrono::steady_clock::time_point start_;
  std::uint64_t virtualMs_ = 0;
  hid::LocalTime startTime_;

  ScannerModel model_;
  bool unplugged_ = false;
  std::uint64_t session_ = 0;
  std::optional<std::uint64_t> returnAtMs_;
  std::optional<std::uint64_t> departAtMs_;  // set while the "%%SpecCodeFC" answer waits
  std::deque<PendingAnswer> answers_;
  std::uint32_t scannerReports_ = 0;  // output reports written to the scanner, for the faults

  std::map<hid::Handle, OpenDevice> handles_;
  std::set<hid::Event> events_;
  std::map<hid::InterfaceSet, std::vector<std::string>> sets_;
  std::intptr_t nextId_ = 0x100;

  std::vector<Report> outputReports_;
  TraceSink trace_;
  std::vector<std::string> pendingTrace_;
  std::string startupError_;
};
