#include "link/platform/hidraw_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "link/platform/hid_report_descriptor.h"
#include "link/platform/hidraw_error_text.h"
#include "link/platform/hidraw_interface_path.h"
#include "link/platform/hidraw_sysfs.h"

namespace hid {
namespace {

// Per thread, as the system's last error is.
thread_local hidraw::LastError t_lastError;

void SetLastError(int code, bool fromOpen = false, std::string path = {}) {
  t_lastError = {code, fromOpen, std::move(path)};
}

// False when the descriptor cannot be read (errno in `error`) or parsed
// (EBADMSG).
bool ReadDescriptor(const std::string& nodeDir, ReportDescriptor& descriptor, int& error) {
  std::vector<std::uint8_t> bytes;
  if (!hidraw::ReadNodeDescriptor(nodeDir, bytes, error)) return false;
  descriptor = ParseReportDescriptor(bytes);
  if (descriptor.ok()) return true;
  error = EBADMSG;
  return false;
}

bool AnyNumbered(const ReportDescriptor& descriptor) {
  for (const CollectionCaps& c : descriptor.collections)
    if (c.usesReportIds) return true;
  return false;
}

}  // namespace

HidrawPlatform::HidrawPlatform(std::string sysfsRoot, std::string devRoot)
    : sysfsRoot_(sysfsRoot.empty() ? "/sys" : std::move(sysfsRoot)),
      devRoot_(devRoot.empty() ? "/dev" : std::move(devRoot)) {}

InterfaceSet HidrawPlatform::OpenInterfaceSet() {
  std::vector<unsigned> nodes;
  int error = 0;
  if (!hidraw::ListNodes(sysfsRoot_, nodes, error)) {
    SetLastError(error);
    return NO_INTERFACE_SET;
  }
  std::vector<std::string> paths;
  for (unsigned node : nodes) {
    // A node whose descriptor cannot be read is still listed once: opening
    // it works, and reading its capabilities is what fails.
    ReportDescriptor descriptor;
    const bool readable = ReadDescriptor(hidraw::NodeDirectory(sysfsRoot_, node), descriptor, error);
    const std::size_t count = readable ? descriptor.collections.size() : 0;
    if (count <= 1) {
      paths.push_back(hidraw::InterfacePath(devRoot_, node, 0));
      continue;
    }
    for (unsigned k = 1; k <= count; ++k) paths.push_back(hidraw::InterfacePath(devRoot_, node, k));
  }
  std::lock_guard lock(mutex_);
  const InterfaceSet set = nextSet_++;
  sets_.emplace(set, std::move(paths));
  return set;
}

bool HidrawPlatform::InterfacePath(InterfaceSet set, unsigned index, std::string& path) {
  std::lock_guard lock(mutex_);
  const auto it = sets_.find(set);
  if (it == sets_.end() || index >= it->second.size()) {
    SetLastError(it == sets_.end() ? EBADF : ENOENT);
    return false;
  }
  path = it->second[index];
  return true;
}

void HidrawPlatform::CloseInterfaceSet(InterfaceSet set) {
  std::lock_guard lock(mutex_);
  sets_.erase(set);
}

std::string HidrawPlatform::InterfacePort(const std::string& path) {
  hidraw::InterfaceName name;
  if (!hidraw::ParseInterfacePath(devRoot_, path, name)) {
    SetLastError(ENOENT);
    return {};
  }
  std::string port;
  int error = 0;
  if (!hidraw::ReadNodePort(hidraw::NodeDirectory(sysfsRoot_, name.node), port, error)) {
    SetLastError(error);
    return {};
  }
  return port;
}

// Reads the node's identifiers and the capabilities of its collection
// (1-based; 0 for a plain node path, which means the first). Missing
// identifiers or a broken descriptor do not fail the open: as on Windows,
// the query that needs them fails.
bool HidrawPlatform::Describe(unsigned node, unsigned collection, OpenInterface& open, int& error) {
  const std::string nodeDir = hidraw::NodeDirectory(sysfsRoot_, node);
  struct stat st {};
  if (stat(nodeDir.c_str(), &st) != 0) {
    error = errno;
    return false;
  }
  open.haveAttributes = hidraw::ReadNodeAttributes(nodeDir, open.attributes, open.attributesError);

  ReportDescriptor descriptor;
  if (!ReadDescriptor(nodeDir, descriptor, open.capsError)) return true;
  if (descriptor.collections.empty()) {
    open.capsError = ENODATA;  // no top-level collection to describe
    return true;
  }
  const std::size_t count = descriptor.collections.size();
  if (collection > count) {
    error = ENOENT;  // a path of a collection that this node does not have
    return false;
  }
  const CollectionCaps& chosen = descriptor.collections[collection == 0 ? 0 : collection - 1];
  open.haveCaps = true;
  open.caps = {chosen.usagePage, chosen.usage, chosen.inputReportByteLength, chosen.outputReportByteLength};
  const bool numbered = AnyNumbered(descriptor);
  open.prependZeroId = !numbered;
  // The node delivers every collection's input reports; a collection's
  // handle takes only its own, as Windows' per-collection handle does.
  open.filterIds = numbered && count > 1;
  open.acceptedIds = chosen.inputReportIds;
  return true;
}

Handle HidrawPlatform::Open(const std::string& path, OpenMode mode) {
  hidraw::InterfaceName name;
  if (!hidraw::ParseInterfacePath(devRoot_, path, name)) {
    SetLastError(ENOENT);
    return INVALID_HANDLE;
  }
  OpenInterface open;
  int error = 0;
  if (!Describe(name.node, name.collection, open, error)) {
    SetLastError(error);
    return INVALID_HANDLE;
  }
  if (mode != OpenMode::Query) {
    // Both transfer modes are bounded by poll(), so the node is always
    // opened non-blocking.
    const std::string devicePath = hidraw::NodeDevicePath(devRoot_, name.node);
    open.fd = ::open(devicePath.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (open.fd < 0) {
      SetLastError(errno, true, devicePath);
      return INVALID_HANDLE;
    }
  }
  std::lock_guard lock(mutex_);
  const Handle handle = nextHandle_++;
  handles_.emplace(handle, open);
  return handle;
}

void HidrawPlatform::Close(Handle handle) {
  int fd = -1;
  {
    std::lock_guard lock(mutex_);
    const auto it = handles_.find(handle);
    if (it == handles_.end()) {
      SetLastError(EBADF);
      return;
    }
    fd = it->second.fd;
    handles_.erase(it);
  }
  if (fd >= 0) close(fd);
}

bool HidrawPlatform::GetAttributes(Handle handle, Attributes& attributes) {
  std::lock_guard lock(mutex_);
  const auto it = handles_.find(handle);
  if (it == handles_.end() || !it->second.haveAttributes) {
    SetLastError(it == handles_.end() ? EBADF : it->second.attributesError);
    return false;
  }
  attributes = it->second.attributes;
  return true;
}

bool HidrawPlatform::GetCaps(Handle handle, Caps& caps) {
  std::lock_guard lock(mutex_);
  const auto it = handles_.find(handle);
  if (it == handles_.end() || !it->second.haveCaps) {
    SetLastError(it == handles_.end() ? EBADF : it->second.capsError);
    return false;
  }
  caps = it->second.caps;
  return true;
}

// Transfers never wait on an event here (poll() bounds them), so the job's
// event is only a token that is counted while it is open.
Wait HidrawPlatform::OpenWait() {
  std::lock_guard lock(mutex_);
  const Wait event = nextEvent_++;
  events_.insert(event);
  return event;
}

void HidrawPlatform::CloseWait(Wait event) {
  std::lock_guard lock(mutex_);
  if (events_.erase(event) == 0) SetLastError(EBADF);
}

Transfer HidrawPlatform::Finish(const hidraw::TransferResult& result) {
  if (result.outcome != Transfer::Completed) SetLastError(result.error);
  return result.outcome;
}

// After a time-out nothing is left pending: the node was never blocked on,
// and a report that arrives late waits in the node's queue for the next
// read, as it waits in the HID class driver's buffer on Windows.
Transfer HidrawPlatform::Write(Handle handle, Wait, const std::uint8_t* data, std::size_t length,
                               std::uint32_t timeoutMs) {
  int fd = -1;
  {
    std::lock_guard lock(mutex_);
    const auto it = handles_.find(handle);
    if (it != handles_.end()) fd = it->second.fd;
  }
  if (fd < 0) return Finish({Transfer::Failed, EBADF, 0});
  return Finish(hidraw::WriteReportBounded(fd, data, length, timeoutMs));
}

Transfer HidrawPlatform::Read(Handle handle, Wait, std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs) {
  int fd = -1;
  bool prependZeroId = false, filterIds = false;
  std::bitset<256> acceptedIds;
  {
    std::lock_guard lock(mutex_);
    const auto it = handles_.find(handle);
    if (it != handles_.end()) {
      fd = it->second.fd;
      prependZeroId = it->second.prependZeroId;
      filterIds = it->second.filterIds;
      acceptedIds = it->second.acceptedIds;
    }
  }
  if (fd < 0) return Finish({Transfer::Failed, EBADF, 0});
  const hidraw::ReadShape shape{prependZeroId, filterIds ? &acceptedIds : nullptr};
  return Finish(hidraw::ReadReportBounded(fd, data, length, timeoutMs, shape));
}

void HidrawPlatform::Sleep(std::uint32_t ms) {
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

LocalTime HidrawPlatform::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm t{};
  localtime_r(&ts.tv_sec, &t);
  LocalTime now;
  now.year = static_cast<std::uint16_t>(t.tm_year + 1900);
  now.month = static_cast<std::uint16_t>(t.tm_mon + 1);
  now.dayOfWeek = static_cast<std::uint16_t>(t.tm_wday);  // 0 = Sunday, as in SYSTEMTIME
  now.day = static_cast<std::uint16_t>(t.tm_mday);
  now.hour = static_cast<std::uint16_t>(t.tm_hour);
  now.minute = static_cast<std::uint16_t>(t.tm_min);
  now.second = static_cast<std::uint16_t>(t.tm_sec > 59 ? 59 : t.tm_sec);  // a leap second
  now.milliseconds = static_cast<std::uint16_t>(ts.tv_nsec / 1'000'000);
  return now;
}

std::string HidrawPlatform::LastErrorText() { return hidraw::DescribeError(t_lastError); }

bool HidrawPlatform::LastOpenWasRefused() {
  return t_lastError.fromOpen && (t_lastError.code == EACCES || t_lastError.code == EPERM);
}

std::size_t HidrawPlatform::OpenHandleCount() const {
  std::lock_guard lock(mutex_);
  return handles_.size();
}

std::size_t HidrawPlatform::OpenEventCount() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

std::size_t HidrawPlatform::OpenInterfaceSetCount() const {
  std::lock_guard lock(mutex_);
  return sets_.size();
}

std::unique_ptr<Platform> MakeNativePlatform(const std::string& sysfsRoot) {
  return std::make_unique<HidrawPlatform>(sysfsRoot);
}

}  // namespace hid
