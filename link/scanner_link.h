#pragma once
// One scanner, one object: the platform it is reached through, the path and
// report lengths of the interface a search found, the two report buffers,
// the trace sink and the stop token. Every job makes its own link; nothing
// of it is shared between jobs or threads.
//
//   ScannerLink link(platform, LOADER_PROFILE, report);
//   if (link.FindScanner() == LOADER_PROFILE.target) {
//     JobDevice device(link);                 // opened on the path found, closed on every way out
//     link.Out()[1] = ...;                     // a command's bytes
//     link.WriteReport(device); link.ReadReport(device);
//   }
//
// The link reports what it sees (a time-out, a refused open) through the
// job's report; it shows nothing itself.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "format/scanner_kind.h"
#include "link/job_report.h"
#include "link/platform.h"

inline constexpr std::size_t REPORT_BUFFER_SIZE = SCANNER.reportLength;
using ReportBuffer = std::array<std::uint8_t, REPORT_BUFFER_SIZE>;

inline constexpr std::uint32_t WRITE_TIMEOUT_MS = 4000;
inline constexpr std::uint32_t SYNC_TIMEOUT_MS = 4000;

// What tells the two programs apart on the link: the mode their jobs run in,
// the modes they know at all, and how a read waits.
struct LinkProfile {
  const char* name;
  ScannerMode target;     // the mode a search ends on: the loader's loading mode, the clock's normal mode
  bool knowsLoadingMode;  // a scanner in loading mode is found (else passed over)
  std::uint32_t readTimeoutMs;
  bool readTimeoutShowsMessage;  // "烧录超时!" in a box on a read time-out
};

extern const LinkProfile LOADER_PROFILE;  // target loading mode; normal and direct too; 1000 ms
extern const LinkProfile CLOCK_PROFILE;   // target normal mode; direct too; 4000 ms, with message

// "mouse" or "keyboard" for a collection a search passes over, since it is
// never the scanner's vendor collection; nullptr for any other.
const char* PassedOverCollection(const hid::Caps& caps);

// Thrown by a transfer when the stop token is set (by a signal handler): the
// job ends between two exchanges, and its handles close as the stack unwinds.
struct JobInterrupted {
  int signal;
};

// A device handle of the platform, closed when it goes.
class DeviceHandle {
 public:
  DeviceHandle() = default;
  DeviceHandle(hid::Platform& platform, const std::string& path, hid::OpenMode mode)
      : platform_(&platform), handle_(platform.Open(path, mode)) {}
  ~DeviceHandle() { Close(); }
  DeviceHandle(DeviceHandle&& other) noexcept : platform_(other.platform_), handle_(other.handle_) {
    other.handle_ = hid::INVALID_HANDLE;
  }
  DeviceHandle& operator=(DeviceHandle&& other) noexcept;
  DeviceHandle(const DeviceHandle&) = delete;
  DeviceHandle& operator=(const DeviceHandle&) = delete;

  bool IsOpen() const { return handle_ != hid::INVALID_HANDLE; }
  hid::Handle get() const { return handle_; }
  void Close();

 private:
  hid::Platform* platform_ = nullptr;
  hid::Handle handle_ = hid::INVALID_HANDLE;
};

// A job's wait for its bounded transfers, closed when it goes.
class TransferWait {
 public:
  explicit TransferWait(hid::Platform& platform) : platform_(platform), wait_(platform.OpenWait()) {}
  ~TransferWait() {
    if (wait_ != hid::NO_WAIT) platform_.CloseWait(wait_);
  }
  TransferWait(const TransferWait&) = delete;
  TransferWait& operator=(const TransferWait&) = delete;
  hid::Wait get() const { return wait_; }

 private:
  hid::Platform& platform_;
  hid::Wait wait_;
};

class ScannerLink;

// The scanner a search found, opened as every job opens it (read and write,
// shared, its transfers bounded through the job's wait); handle and wait
// close on every way out.
class JobDevice {
 public:
  explicit JobDevice(ScannerLink& link);
  ~JobDevice() { handle_.Close(); }  // the handle first, then the wait
  JobDevice(const JobDevice&) = delete;
  JobDevice& operator=(const JobDevice&) = delete;
  bool IsOpen() const { return handle_.IsOpen(); }
  hid::Handle handle() const { return handle_.get(); }
  hid::Wait wait() const { return wait_.get(); }
  // Closes the handle now (the clock tool does before it returns).
  void Close() { handle_.Close(); }

 private:
  DeviceHandle handle_;
  TransferWait wait_;
};

class ScannerLink {
 public:
  ScannerLink(hid::Platform& platform, const LinkProfile& profile, JobReport& report);
  ~ScannerLink();
  ScannerLink(const ScannerLink&) = delete;
  ScannerLink& operator=(const ScannerLink&) = delete;

  hid::Platform& Platform() { return platform_; }
  JobReport& Report() { return report_; }

  // Every report that goes out and comes in, one line each (format/report_trace.h).
  void SetTrace(std::function<void(const std::string& line)> trace) { trace_ = std::move(trace); }
  // Set to a signal's number by the program asked to stop; the next report a
  // job would send throws JobInterrupted instead. Null: never.
  void SetStopToken(const std::atomic<int>* stop) { stop_ = stop; }

  // Looks through the present interfaces for the scanner's vendor
  // collection in a mode the profile knows; the first one found is the
  // link's path and caps. After the profile's target the list of interfaces
  // is kept until the next search. None when no scanner is there.
  std::optional<ScannerMode> FindScanner();
  const std::string& Path() const { return path_; }
  const hid::Caps& Caps() const { return caps_; }

  // The report buffers. A command fills the bytes it sends; the others keep
  // what the buffer held. Byte 0 is set to the report ID as it goes out.
  ReportBuffer& Out() { return out_; }
  const ReportBuffer& In() const { return in_; }

  // Transfers; each returns the platform's outcome. A time-out has been
  // reported by the time it returns. A transfer that failed at once (device
  // gone, bad handle) goes on as done, as the protocol has it; a job that
  // must prove its data reached the device checks for Failed.
  hid::Transfer WriteReport(const JobDevice& device);
  hid::Transfer ReadReport(const JobDevice& device);
  // The same on a plain handle, as text commands go: a time-out shows the
  // system's text in a box without an owner.
  hid::Transfer WriteReportPlain(const DeviceHandle& device);
  hid::Transfer ReadReportPlain(const DeviceHandle& device);

  // Tells of a job's failed open: `text` (with the no-scanner keyword) as a
  // log line or in a box, then, when the system refused it for lack of
  // rights, its reason in the same way, since the user can mend that.
  void ReportOpenFailure(const char* text, Shown shown);

 private:
  void StopHereIfAsked() const;
  hid::Transfer Traced(hid::Transfer result, const char* direction, const std::uint8_t* report, std::size_t length);
  std::size_t OutputLength() const;
  std::size_t InputLength() const;
  void ReleaseInterfaceSet();

  hid::Platform& platform_;
  const LinkProfile& profile_;
  JobReport& report_;
  std::function<void(const std::string& line)> trace_;
  const std::atomic<int>* stop_ = nullptr;
  std::string path_;
  hid::Caps caps_{};
  hid::InterfaceSet interfaces_ = hid::NO_INTERFACE_SET;  // kept after a search that found the target
  ReportBuffer out_{};
  ReportBuffer in_{};
};
