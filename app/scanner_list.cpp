#include "app/scanner_list.h"

#include "format/scanner_protocol.h"

const char* ScannerModeName(std::uint16_t productId) {
  switch (productId) {
    case PID_NORMAL_MODE: return "normal";
    case PID_LOADING_MODE: return "loading";
    case PID_DIRECT_MODE: return "direct";
    default: return nullptr;
  }
}

std::vector<AttachedScanner> ListScanners(hid::Platform& platform) {
  std::vector<AttachedScanner> scanners;
  const hid::InterfaceSet set = platform.OpenInterfaceSet();
  if (set == hid::NO_INTERFACE_SET) return scanners;
  std::string path;
  for (unsigned i = 0; platform.InterfacePath(set, i, path); ++i) {
    const hid::Handle handle = platform.Open(path, hid::OpenMode::Query);
    if (handle == hid::INVALID_HANDLE) continue;
    hid::Attributes attributes;
    const bool read = platform.GetAttributes(handle, attributes);
    platform.Close(handle);
    if (!read || attributes.vendorId != SCANNER_VID || !ScannerModeName(attributes.productId)) continue;
    std::string port = platform.InterfacePort(path);
    if (port.empty()) port = path;
    AttachedScanner* scanner = nullptr;
    for (AttachedScanner& known : scanners)
      if (known.port == port) scanner = &known;
    if (!scanner) {
      scanners.push_back({port, attributes.productId, {}});
      scanner = &scanners.back();
    }
    scanner->interfaces.push_back(path);
  }
  platform.CloseInterfaceSet(set);
  return scanners;
}

bool FilteredPlatform::Passes(const std::string& path) {
  if (!path_.empty() && path != path_) return false;
  if (port_.empty()) return true;
  const std::string port = inner_.InterfacePort(path);
  return port.empty() ? path == port_ : port == port_;
}

// Member `index` of the filtered list: count the members that pass.
bool FilteredPlatform::InterfacePath(hid::InterfaceSet set, unsigned index, std::string& path) {
  unsigned seen = 0;
  for (unsigned i = 0; inner_.InterfacePath(set, i, path); ++i)
    if (Passes(path) && seen++ == index) return true;
  return false;
}
