/*
 * Finds the scanner among the HID interfaces and moves a job's reports through two shared buffers.
 * ResetLink picks the profile, FindScanner leaves the path and the report lengths in globals,
 * JobDevice opens that path, and the transfers take their lengths from what the search found. A
 * job therefore searches first, then opens, then exchanges reports. The globals have no lock. A
 * stop request is looked at only before a write, so an exchange already begun can still read its
 * answer.
 */
#include "link/hid_link.h"

#include <algorithm>
#include <cstring>

#include "format/report_trace.h"
#include "link/job_window.h"
#include "link/messages.h"

namespace {

std::uint8_t LoaderCode(std::uint16_t productId) {
  switch (productId) {
    case PID_LOADING_MODE: return FIND_TARGET;
    case PID_NORMAL_MODE: return FIND_NORMAL;
    case PID_DIRECT_MODE: return FIND_DIRECT;
    default: return FIND_NONE;
  }
}

// The normal mode is this program's target, where LoaderCode gives FIND_NORMAL for it. A scanner
// in loading mode gets FIND_NONE here, so the search passes over it.
std::uint8_t ClockCode(std::uint16_t productId) {
  switch (productId) {
    case PID_DIRECT_MODE: return FIND_DIRECT;
    case PID_NORMAL_MODE: return FIND_TARGET;
    default: return FIND_NONE;
  }
}

// Usage keys of the collections that are never the scanner's vendor collection.
constexpr std::uint32_t USAGE_MOUSE = 0x0102;
constexpr std::uint32_t USAGE_KEYBOARD = 0x0106;

// The transfers never go past the 64-byte buffers, whatever a collection declares.
std::size_t OutputLength() { return std::min<std::size_t>(g_hidCaps.outputReportByteLength, REPORT_BUFFER_SIZE); }
std::size_t InputLength() { return std::min<std::size_t>(g_hidCaps.inputReportByteLength, REPORT_BUFFER_SIZE); }

// Resetting the global makes a second call harmless; the same holds for CloseQueryDevice.
void ReleaseInterfaceSet() {
  if (g_deviceInfoSet != hid::NO_INTERFACE_SET) {
    hid::ThePlatform().CloseInterfaceSet(g_deviceInfoSet);
    g_deviceInfoSet = hid::NO_INTERFACE_SET;
  }
}

void CloseQueryDevice() {
  if (g_hQueryDevice != hid::INVALID_HANDLE) {
    hid::ThePlatform().Close(g_hQueryDevice);
    g_hQueryDevice = hid::INVALID_HANDLE;
  }
}

// A report that went out or came in, to the trace when there is one.
hid::Transfer Traced(hid::Transfer result, const char* direction, const std::uint8_t* report, std::size_t length) {
  // Timed-out and failed transfers leave no line. The test of g_reportTrace is needed because
  // calling an empty std::function throws. The report is read here, after the transfer has filled
  // it.
  if (result == hid::Transfer::Completed && g_reportTrace) g_reportTrace(TraceLine(direction, report, length));
  return result;
}

}  // namespace

const LinkProfile LOADER_PROFILE = {"Quenlar", LoaderCode, 1000, false};
const LinkProfile CLOCK_PROFILE = {"Tessaloom", ClockCode, 4000, true};

const LinkProfile* g_linkProfile = &LOADER_PROFILE;
std::uint8_t g_outReport[REPORT_BUFFER_SIZE];
std::uint8_t g_inReport[REPORT_BUFFER_SIZE];
std::string g_devicePath;
hid::Caps g_hidCaps;
hid::InterfaceSet g_deviceInfoSet = hid::NO_INTERFACE_SET;
hid::Handle g_hQueryDevice = hid::INVALID_HANDLE;
OverlappedRecord g_overlapped;
std::function<void(const std::string& line)> g_reportTrace;
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

// Handles are forgotten here, not closed, so ShutDownLink has to come first when the link still
// holds some.
void ResetLink(const LinkProfile& profile) {
  g_linkProfile = &profile;
  std::memset(g_outReport, 0, sizeof g_outReport);
  std::memset(g_inReport, 0, sizeof g_inReport);
  g_devicePath.clear();
  g_hidCaps = {};
  g_deviceInfoSet = hid::NO_INTERFACE_SET;
  g_hQueryDevice = hid::INVALID_HANDLE;
  g_overlapped = {};
}

std::uint8_t FindScanner() {
  hid::Platform& platform = hid::ThePlatform();
  ReleaseInterfaceSet();  // a set kept by an earlier search
  g_deviceInfoSet = platform.OpenInterfaceSet();

  std::uint8_t found = FIND_NONE;
  std::string path;
  for (unsigned index = 0;
       g_deviceInfoSet != hid::NO_INTERFACE_SET && platform.InterfacePath(g_deviceInfoSet, index, path); ++index) {
    // Several `continue` paths below leave the handle open and rely on this call, or on the one
    // after the loop, to close it.
    CloseQueryDevice();
    g_hQueryDevice = platform.Open(path, hid::OpenMode::Query);
    // An interface that cannot be opened is passed over, and the search goes on with the next one.
    if (g_hQueryDevice == hid::INVALID_HANDLE) continue;
    hid::Attributes attributes;
    if (!platform.GetAttributes(g_hQueryDevice, attributes)) continue;
    const std::uint8_t code = g_linkProfile->codeForProduct(attributes.productId);
    if (attributes.vendorId != SCANNER_VID || code == FIND_NONE) {
      CloseQueryDevice();
      continue;
    }
    hid::Caps caps;
    if (!platform.GetCaps(g_hQueryDevice, caps)) continue;
    g_hidCaps = caps;
    // Page and usage in one number: page 0x01 with usage 0x06 gives 0x0106, the keyboard. One
    // scanner can show several collections, so a match of vendor and product is not enough.
    const std::uint32_t key = (static_cast<std::uint32_t>(caps.usagePage) << 8) + caps.usage;
    if (key == USAGE_MOUSE || key == USAGE_KEYBOARD) continue;
    // Set only on success. A failed search leaves an earlier path standing, so callers must go by
    // the returned code.
    g_devicePath = path;
    found = code;
    break;
  }
  // Closed after a success too: a job opens its own handle from g_devicePath.
  CloseQueryDevice();

  if (found == FIND_NONE) {
    ReleaseInterfaceSet();
    CloseDeviceHandles();
  } else if (found != FIND_TARGET) {
    ReleaseInterfaceSet();  // after FIND_TARGET the set stays until the next search
  }
  return found;
}

void CloseDeviceHandles() { CloseQueryDevice(); }

void ShutDownLink() {
  CloseQueryDevice();
  ReleaseInterfaceSet();
}

void CloseDeviceHandles(hid::Handle handle) {
  CloseDeviceHandles();
  if (handle != hid::INVALID_HANDLE) hid::ThePlatform().Close(handle);
}

namespace {

// Before a report goes out: the point between two exchanges where a job may stop.
void StopHereIfAsked() {
  // The signal is not cleared, so every later write throws as well until the program resets it.
  if (const int signal = g_stopSignal.load()) throw JobInterrupted{signal};
}

}  // namespace

hid::Transfer WriteReport(hid::Handle device, hid::Event event) {
  StopHereIfAsked();
  // Byte 0 belongs to the report ID and is overwritten here; the caller fills the rest of
  // g_outReport beforehand.
  g_outReport[0] = OUT_REPORT_ID;
  const hid::Transfer result = Traced(
      hid::ThePlatform().Write(device, event, g_outReport, OutputLength(), WRITE_TIMEOUT_MS), TRACE_OUT, g_outReport,
      OutputLength());
  if (result != hid::Transfer::TimedOut) return result;
  // Done before the message, which returns only when the box is closed. `device` itself stays open
  // and remains the caller's.
  CloseDeviceHandles();
  MainWindow().ShowMessage(MSG_TIMED_OUT);
  return result;
}

hid::Transfer ReadReport(hid::Handle device, hid::Event event) {
  // After a failed or short read the caller finds zeros, not the previous answer.
  std::memset(g_inReport, 0, sizeof g_inReport);
  const hid::Transfer result = Traced(
      hid::ThePlatform().Read(device, event, g_inReport, InputLength(), g_linkProfile->readTimeoutMs), TRACE_IN,
      g_inReport, InputLength());
  if (result != hid::Transfer::TimedOut) return result;
  // Under LOADER_PROFILE a time-out after 1000 ms returns silently and the caller decides; under
  // CLOCK_PROFILE it closes the query handle and shows the message after 4000 ms.
  if (g_linkProfile->readTimeoutShowsMessage) {
    CloseDeviceHandles();
    MainWindow().ShowMessage(MSG_TIMED_OUT);
  }
  return result;
}

namespace {

// The synchronous pair's time-out: the system's text for the error, in a box
// without an owner window.
hid::Transfer SyncTimedOut() {
  CloseDeviceHandles();
  MainWindow().ShowUnownedMessage(hid::ThePlatform().LastErrorText());
  return hid::Transfer::TimedOut;
}

}  // namespace

hid::Transfer WriteReportSync(hid::Handle device) {
  StopHereIfAsked();
  g_outReport[0] = OUT_REPORT_ID;
  const hid::Transfer result = Traced(
      hid::ThePlatform().Write(device, hid::NO_EVENT, g_outReport, OutputLength(), SYNC_TIMEOUT_MS), TRACE_OUT,
      g_outReport, OutputLength());
  if (result == hid::Transfer::TimedOut) return SyncTimedOut();
  // Closes only the link's query handle, on success and failure alike; `device` stays with the
  // caller.
  CloseDeviceHandles();
  return result;
}

hid::Transfer ReadReportSync(hid::Handle device) {
  std::memset(g_inReport, 0, sizeof g_inReport);
  const hid::Transfer result = Traced(
      hid::ThePlatform().Read(device, hid::NO_EVENT, g_inReport, InputLength(), SYNC_TIMEOUT_MS), TRACE_IN, g_inReport,
      InputLength());
  if (result == hid::Transfer::TimedOut) return SyncTimedOut();
  CloseDeviceHandles();
  return result;
}

void ReportOpenFailure(const char* text, bool asMessageBox) {
  hid::Platform& platform = hid::ThePlatform();
  // The refusal and its text are fetched before anything is shown, since showing a box or a log
  // entry can itself change the system's last error.
  const bool refused = platform.LastOpenWasRefused();
  const std::string reason = refused ? platform.LastErrorText() : std::string();
  if (asMessageBox) MainWindow().ShowMessage(text);
  else MainWindow().AppendLog(text);
  if (!refused) return;
  if (asMessageBox) MainWindow().ShowMessage(reason);
  else MainWindow().AppendLog(reason);
}

// A failed open does not throw; the job has to ask IsOpen before its first transfer.
JobDevice::JobDevice()
    : handle_(hid::ThePlatform().Open(g_devicePath, hid::OpenMode::Overlapped)),
      event_(hid::ThePlatform().CreateJobEvent()) {
  g_overlapped = {event_, 0, 0};
}

JobDevice::~JobDevice() {
  if (handle_ != hid::INVALID_HANDLE) hid::ThePlatform().Close(handle_);
  if (event_ != hid::NO_EVENT) hid::ThePlatform().CloseEvent(event_);
  // Keeps the global record from naming an event that is already closed.
  g_overlapped.hEvent = hid::NO_EVENT;
}

void JobDevice::CloseThroughLink() {
  CloseDeviceHandles(handle_);
  // Without this the destructor would close the same handle again.
  handle_ = hid::INVALID_HANDLE;
}
