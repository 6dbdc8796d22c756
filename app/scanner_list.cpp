#include "app/scanner_list.h"

#include <algorithm>
#include <optional>

#include "format/scanner_kind.h"
#include "link/scanner_link.h"

const char* ScannerModeName(std::uint16_t productId) {
  const std::optional<ScannerMode> mode = SCANNER.ModeOf(SCANNER.vendorId, productId);
  return mode ? ModeName(*mode) : nullptr;
}

bool PortBefore(std::string_view a, std::string_view b) {
  // Runs of digits compare as numbers: v2 before v10, hub port 4 before 12.
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool digitA = a[i] >= '0' && a[i] <= '9', digitB = b[j] >= '0' && b[j] <= '9';
    if (digitA && digitB) {
      std::size_t endA = i, endB = j;
      while (endA < a.size() && a[endA] >= '0' && a[endA] <= '9') ++endA;
      while (endB < b.size() && b[endB] >= '0' && b[endB] <= '9') ++endB;
      std::string_view numberA = a.substr(i, endA - i), numberB = b.substr(j, endB - j);
      while (numberA.size() > 1 && numberA[0] == '0') numberA.remove_prefix(1);
      while (numberB.size() > 1 && numberB[0] == '0') numberB.remove_prefix(1);
      if (numberA.size() != numberB.size()) return numberA.size() < numberB.size();
      if (numberA != numberB) return numberA < numberB;
      i = endA;
      j = endB;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

std::vector<AttachedScanner> ListScanners(hid::Platform& platform) {
  std::vector<AttachedScanner> scanners;
  const hid::InterfaceSet set = platform.OpenInterfaceSet();
  if (set == hid::NO_INTERFACE_SET) return scanners;
  std::string path;
  for (unsigned i = 0; platform.InterfacePath(set, i, path); ++i) {
    hid::Attributes attributes;
    bool read = false;
    {
      const DeviceHandle query(platform, path, hid::OpenMode::Query);
      if (!query.IsOpen()) continue;
      read = platform.GetAttributes(query.get(), attributes);
    }
    if (!read || !SCANNER.ModeOf(attributes.vendorId, attributes.productId)) continue;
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
  // In the order of their ports, whatever order the system lists them in,
  // so that the list reads the same before and after a switch.
  std::stable_sort(scanners.begin(), scanners.end(),
                   [](const AttachedScanner& a, const AttachedScanner& b) { return PortBefore(a.port, b.port); });
  return scanners;
}
