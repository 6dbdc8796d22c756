#include "link/platform/hidraw_sysfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "format/shown_text.h"

namespace hid::hidraw {
namespace {

constexpr std::string_view NODE_PREFIX = "hidraw";
constexpr std::size_t MAX_SYSFS_FILE = 65536;  // descriptors are at most 4 KB

bool ReadSmallFile(const std::string& path, std::vector<std::uint8_t>& bytes, int& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return false;
  }
  bytes.clear();
  std::uint8_t chunk[4096];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (bytes.size() > MAX_SYSFS_FILE) {
      error = EFBIG;
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

template <typename T>
bool ParseHex(std::string_view text, T& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseNodeNumber(std::string_view name, unsigned& node) {
  if (name.substr(0, NODE_PREFIX.size()) != NODE_PREFIX) return false;
  const std::string_view digits = name.substr(NODE_PREFIX.size());
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), node);
  return ec == std::errc() && end == digits.data() + digits.size();
}

std::uint16_t ReadBcdDevice(const std::string& nodeDir) {
  // device -> the HID device; its parent is the USB interface, whose parent
  // is the USB device. The kernel resolves the link before "..".
  std::vector<std::uint8_t> bytes;
  int error = 0;
  if (!ReadSmallFile(nodeDir + "/device/../../bcdDevice", bytes, error)) return 0;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  std::uint16_t version = 0;
  return ParseHex(text, version) ? version : 0;
}

}  // namespace

bool ListNodes(const std::string& sysfsRoot, std::vector<unsigned>& nodes, int& error) {
  nodes.clear();
  DIR* dir = opendir((sysfsRoot + "/class/hidraw").c_str());
  if (!dir) {
    error = errno;
    return false;
  }
  while (const dirent* entry = readdir(dir)) {
    unsigned node = 0;
    if (ParseNodeNumber(entry->d_name, node)) nodes.push_back(node);
  }
  closedir(dir);
  std::sort(nodes.begin(), nodes.end());
  return true;
}

std::string NodeDirectory(const std::string& sysfsRoot, unsigned node) {
  return sysfsRoot + "/class/hidraw/" + std::string(NODE_PREFIX) + std::to_string(node);
}

namespace {

// The value of the uevent line "KEY=value", if there is one.
bool UeventValue(std::string_view uevent, std::string_view key, std::string_view& value) {
  while (!uevent.empty()) {
    const std::size_t eol = uevent.find('\n');
    const std::string_view line = uevent.substr(0, eol);
    uevent = eol == std::string_view::npos ? std::string_view() : uevent.substr(eol + 1);
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=') continue;
    value = line.substr(key.size() + 1);
    return true;
  }
  return false;
}

}  // namespace

bool ParseHidId(std::string_view uevent, std::uint16_t& bus, Attributes& attributes) {
  std::string_view value;
  if (!UeventValue(uevent, "HID_ID", value)) return false;
  const std::size_t first = value.find(':');
  const std::size_t second = first == std::string_view::npos ? first : value.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  std::uint32_t busValue = 0, vendor = 0, product = 0;
  if (!ParseHex(value.substr(0, first), busValue) || !ParseHex(value.substr(first + 1, second - first - 1), vendor) ||
      !ParseHex(value.substr(second + 1), product))
    return false;
  if (busValue > 0xFFFF || vendor > 0xFFFF || product > 0xFFFF) return false;
  bus = static_cast<std::uint16_t>(busValue);
  attributes.vendorId = static_cast<std::uint16_t>(vendor);
  attributes.productId = static_cast<std::uint16_t>(product);
  return true;
}

bool ParseHidPhysPort(std::string_view uevent, std::string& port) {
  std::string_view value;
  if (!UeventValue(uevent, "HID_PHYS", value)) return false;
  const std::size_t slash = value.rfind('/');
  if (slash != std::string_view::npos) {
    const std::string_view tail = value.substr(slash + 1);
    constexpr std::string_view INPUT = "input";
    const std::string_view digits = tail.substr(std::min(tail.size(), INPUT.size()));
    if (tail.substr(0, INPUT.size()) == INPUT && !digits.empty() &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      value = value.substr(0, slash);
  }
  if (value.empty()) return false;
  // A name any device may give itself: shown, typed after --port and
  // compared in the one form that holds no control character.
  port = ShownText(value);
  return true;
}

bool ReadNodePort(const std::string& nodeDir, std::string& port, int& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadSmallFile(nodeDir + "/device/uevent", bytes, error)) return false;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (ParseHidPhysPort(text, port)) return true;
  error = ENODATA;
  return false;
}

bool ReadNodeAttributes(const std::string& nodeDir, Attributes& attributes, int& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadSmallFile(nodeDir + "/device/uevent", bytes, error)) return false;
  std::uint16_t bus = 0;
  Attributes read;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!ParseHidId(text, bus, read)) {
    error = ENODATA;
    return false;
  }
  constexpr std::uint16_t BUS_USB = 0x03;
  read.versionNumber = bus == BUS_USB ? ReadBcdDevice(nodeDir) : 0;
  attributes = read;
  return true;
}

bool ReadNodeDescriptor(const std::string& nodeDir, std::vector<std::uint8_t>& descriptor, int& error) {
  return ReadSmallFile(nodeDir + "/device/report_descriptor", descriptor, error);
}

}  // namespace hid::hidraw
