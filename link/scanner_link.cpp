#include "link/scanner_link.h"

#include <algorithm>

#include "format/report_trace.h"
#include "link/messages.h"

const char* PassedOverCollection(const hid::Caps& caps) {
  // Usage page 1 (generic desktop), usages 2 and 6.
  const std::uint32_t key = (static_cast<std::uint32_t>(caps.usagePage) << 8) + caps.usage;
  if (key == 0x0102) return "mouse";
  if (key == 0x0106) return "keyboard";
  return nullptr;
}

const LinkProfile LOADER_PROFILE = {"Quenlar", ScannerMode::Loading, true, 1000, false};
const LinkProfile CLOCK_PROFILE = {"Tessaloom", ScannerMode::Normal, false, 4000, true};

DeviceHandle& DeviceHandle::operator=(DeviceHandle&& other) noexcept {
  if (this != &other) {
    Close();
    platform_ = other.platform_;
    handle_ = other.handle_;
    other.handle_ = hid::INVALID_HANDLE;
  }
  return *this;
}

void DeviceHandle::Close() {
  if (handle_ != hid::INVALID_HANDLE) platform_->Close(handle_);
  handle_ = hid::INVALID_HANDLE;
}

JobDevice::JobDevice(ScannerLink& link)
    : handle_(link.Platform(), link.Path(), hid::OpenMode::Waited), wait_(link.Platform()) {}

ScannerLink::ScannerLink(hid::Platform& platform, const LinkProfile& profile, JobReport& report)
    : platform_(platform), profile_(profile), report_(report) {}

ScannerLink::~ScannerLink() { ReleaseInterfaceSet(); }

void ScannerLink::ReleaseInterfaceSet() {
  if (interfaces_ != hid::NO_INTERFACE_SET) platform_.CloseInterfaceSet(interfaces_);
  interfaces_ = hid::NO_INTERFACE_SET;
}

std::optional<ScannerMode> ScannerLink::FindScanner() {
  ReleaseInterfaceSet();  // a list kept by an earlier search
  interfaces_ = platform_.OpenInterfaceSet();

  std::optional<ScannerMode> found;
  std::string path;
  DeviceHandle query;
  for (unsigned index = 0; interfaces_ != hid::NO_INTERFACE_SET && platform_.InterfacePath(interfaces_, index, path);
       ++index) {
    query.Close();  // the one before, before the next is opened
    query = DeviceHandle(platform_, path, hid::OpenMode::Query);
    if (!query.IsOpen()) continue;
    hid::Attributes attributes;
    if (!platform_.GetAttributes(query.get(), attributes)) continue;
    const std::optional<ScannerMode> mode = SCANNER.ModeOf(attributes.vendorId, attributes.productId);
    if (!mode || (*mode == ScannerMode::Loading && !profile_.knowsLoadingMode)) {
      query.Close();
      continue;
    }
    hid::Caps caps;
    if (!platform_.GetCaps(query.get(), caps)) continue;
    caps_ = caps;
    if (PassedOverCollection(caps)) continue;
    path_ = path;
    found = mode;
    break;
  }
  query.Close();
  if (found != profile_.target) ReleaseInterfaceSet();  // after the target the list stays until the next search
  return found;
}

std::size_t ScannerLink::OutputLength() const {
  return std::min<std::size_t>(caps_.outputReportByteLength, REPORT_BUFFER_SIZE);
}
std::size_t ScannerLink::InputLength() const {
  return std::min<std::size_t>(caps_.inputReportByteLength, REPORT_BUFFER_SIZE);
}

void ScannerLink::StopHereIfAsked() const {
  if (!stop_) return;
  if (const int signal = stop_->load()) throw JobInterrupted{signal};
}

hid::Transfer ScannerLink::Traced(hid::Transfer result, const char* direction, const std::uint8_t* report,
                                  std::size_t length) {
  if (result == hid::Transfer::Completed && trace_) trace_(TraceLine(direction, report, length));
  return result;
}

hid::Transfer ScannerLink::WriteReport(const JobDevice& device) {
  StopHereIfAsked();
  out_[0] = SCANNER.reportId;
  const hid::Transfer result = Traced(
      platform_.Write(device.handle(), device.wait(), out_.data(), OutputLength(), WRITE_TIMEOUT_MS), TRACE_OUT,
      out_.data(), OutputLength());
  if (result == hid::Transfer::TimedOut) report_.Fail(KEYWORD_TIMEOUT, MSG_TIMED_OUT, Shown::Box);
  return result;
}

hid::Transfer ScannerLink::ReadReport(const JobDevice& device) {
  in_.fill(0);
  const hid::Transfer result = Traced(
      platform_.Read(device.handle(), device.wait(), in_.data(), InputLength(), profile_.readTimeoutMs), TRACE_IN,
      in_.data(), InputLength());
  if (result == hid::Transfer::TimedOut && profile_.readTimeoutShowsMessage)
    report_.Fail(KEYWORD_TIMEOUT, MSG_TIMED_OUT, Shown::Box);
  return result;
}

hid::Transfer ScannerLink::WriteReportPlain(const DeviceHandle& device) {
  StopHereIfAsked();
  out_[0] = SCANNER.reportId;
  const hid::Transfer result = Traced(
      platform_.Write(device.get(), hid::NO_WAIT, out_.data(), OutputLength(), SYNC_TIMEOUT_MS), TRACE_OUT, out_.data(),
      OutputLength());
  if (result == hid::Transfer::TimedOut) report_.UnownedMessage(platform_.LastErrorText());
  return result;
}

hid::Transfer ScannerLink::ReadReportPlain(const DeviceHandle& device) {
  in_.fill(0);
  const hid::Transfer result = Traced(
      platform_.Read(device.get(), hid::NO_WAIT, in_.data(), InputLength(), SYNC_TIMEOUT_MS), TRACE_IN, in_.data(),
      InputLength());
  if (result == hid::Transfer::TimedOut) report_.UnownedMessage(platform_.LastErrorText());
  return result;
}

void ScannerLink::ReportOpenFailure(const char* text, Shown shown) {
  const bool refused = platform_.LastOpenWasRefused();
  const std::string reason = refused ? platform_.LastErrorText() : std::string();
  report_.Fail(KEYWORD_NO_SCANNER, text, shown);
  if (!refused) return;
  if (shown == Shown::Log) report_.Log(reason);
  else report_.Message(reason);
}
