/*
 * Builds and parses the names under which hidraw nodes and their collections are listed, so that a
 * path made by InterfacePath parses back to the same node and collection.
 */
#include "link/platform/hidraw_interface_path.h"

#include <charconv>

namespace hid::hidraw {
namespace {

constexpr std::string_view NODE_PREFIX = "hidraw";

// Plain decimal digits only: no sign, no spaces, no leading zeros.
bool ParseNumber(std::string_view text, unsigned& value) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  // One spelling per number: "7" and "0" pass, "07" does not.
  if (text.size() > 1 && text.front() == '0') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for unsigned sets ec, and trailing characters leave end short of the text's
  // end.
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string NodeDevicePath(const std::string& devRoot, unsigned node) {
  return devRoot + "/" + std::string(NODE_PREFIX) + std::to_string(node);
}

std::string InterfacePath(const std::string& devRoot, unsigned node, unsigned collection) {
  std::string path = NodeDevicePath(devRoot, node);
  if (collection != 0) path += COLLECTION_SEPARATOR + std::to_string(collection);
  return path;
}

bool ParseInterfacePath(const std::string& devRoot, std::string_view path, InterfaceName& name) {
  const std::string prefix = devRoot + "/" + std::string(NODE_PREFIX);
  if (path.substr(0, prefix.size()) != prefix) return false;
  std::string_view rest = path.substr(prefix.size());
  InterfaceName parsed;
  const std::size_t separator = rest.find(COLLECTION_SEPARATOR);
  if (separator != std::string_view::npos) {
    // "3#2" gives node 3, collection 2. "3#0" is refused, as 0 is kept for the plain path.
    if (!ParseNumber(rest.substr(separator + 1), parsed.collection) || parsed.collection == 0) return false;
    rest = rest.substr(0, separator);
  }
  if (!ParseNumber(rest, parsed.node)) return false;
  // Written only on success, so a refused path leaves the caller's name untouched.
  name = parsed;
  return true;
}

}  // namespace hid::hidraw
