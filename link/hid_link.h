#pragma once
// The HID link shared by the loader and the clock tool: finding the scanner,
// the link's own handles, and the four bounded transfers. The programs differ
// only by the profile they pick at start.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "format/scanner_protocol.h"
#include "link/platform.h"

// FindScanner's result codes.
inline constexpr std::uint8_t FIND_TARGET = 0;
inline constexpr std::uint8_t FIND_NONE = 1;
inline constexpr std::uint8_t FIND_NORMAL = 2;
inline constexpr std::uint8_t FIND_DIRECT = 3;

inline constexpr std::size_t REPORT_BUFFER_SIZE = REPORT_LENGTH;

inline constexpr std::uint32_t WRITE_TIMEOUT_MS = 4000;
inline constexpr std::uint32_t SYNC_TIMEOUT_MS = 4000;

// What distinguishes the two programs on the link.
struct LinkProfile {
  const char* name;
  // FindScanner's code for a product of SCANNER_VID, or FIND_NONE when the
  // program does not recognise it.
  std::uint8_t (*codeForProduct)(std::uint16_t productId);
  std::uint32_t readTimeoutMs;
  bool readTimeoutShowsMessage;  // "烧录超时!" and the link closed on a read time-out
};

extern const LinkProfile LOADER_PROFILE;  // 0x0110 target, 0x020C normal, 0x0115 direct; 1000 ms
extern const LinkProfile CLOCK_PROFILE;   // 0x020C target, 0x0115 direct; 4000 ms, with message

// Program-wide link state; one job at a time uses it.
extern const LinkProfile* g_linkProfile;
extern std::uint8_t g_outReport[REPORT_BUFFER_SIZE];
extern std::uint8_t g_inReport[REPORT_BUFFER_SIZE];
extern std::string g_devicePath;
extern hid::Caps g_hidCaps;
extern hid::InterfaceSet g_deviceInfoSet;
extern hid::Handle g_hQueryDevice;
// The OVERLAPPED record's part that matters here: the job's event.
struct OverlappedRecord {
  hid::Event hEvent = hid::NO_EVENT;
  std::uint32_t offset = 0, offsetHigh = 0;
};
extern OverlappedRecord g_overlapped;

// Where the link's trace goes: every report that went out and every one that
// came in, each as one line (see format/report_trace.h). Empty for none; not
// touched by ResetLink.
extern std::function<void(const std::string& line)> g_reportTrace;

// Set, to the signal's number, by a program asked to stop (SIGINT, SIGTERM,
// SIGHUP) from a signal handler. The next report a job would send throws
// JobInterrupted instead: the job ends between two exchanges, and its
// handles close as the stack unwinds. Not touched by ResetLink.
extern std::atomic<int> g_stopSignal;
struct JobInterrupted {
  int signal;
};

// Picks the program's profile and clears all link state (also for tests).
void ResetLink(const LinkProfile& profile);

std::uint8_t FindScanner();

// At the end of the program: the link's handles and the interface set that a
// search which found its target keeps.
void ShutDownLink();

// Closes the link's own handles; with an argument, that handle too.
void CloseDeviceHandles();
void CloseDeviceHandles(hid::Handle handle);

// Transfers; each returns the platform's outcome. A time-out has been
// reported by the time it returns. A transfer that failed at once (device
// gone, bad handle) goes on as done, as the protocol has it; a job that must
// prove its data reached the device checks for Failed.
hid::Transfer WriteReport(hid::Handle device, hid::Event event);
hid::Transfer ReadReport(hid::Handle device, hid::Event event);
hid::Transfer WriteReportSync(hid::Handle device);
hid::Transfer ReadReportSync(hid::Handle device);

// Tells of a job's failed open: `text` ("设备不存在" in the log, or "No
// equipment found" in a box), then, when the system refused it for lack of
// rights, its reason in the same way, since the user can mend that.
void ReportOpenFailure(const char* text, bool asMessageBox);

// A device handle and the job's event, opened as every job opens the scanner
// (read/write, shared, overlapped) and closed on every way out. The event is
// put into g_overlapped.
class JobDevice {
 public:
  JobDevice();  // opens g_devicePath
  ~JobDevice();
  JobDevice(const JobDevice&) = delete;
  JobDevice& operator=(const JobDevice&) = delete;
  bool IsOpen() const { return handle_ != hid::INVALID_HANDLE; }
  hid::Handle handle() const { return handle_; }
  hid::Event event() const { return event_; }
  // Closes the handle through CloseDeviceHandles(handle), as the clock tool does.
  void CloseThroughLink();

 private:
  hid::Handle handle_;
  hid::Event event_;
};
