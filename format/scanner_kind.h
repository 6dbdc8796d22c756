#pragma once
// The scanner model as the bus and the flash see it: what tells it from any
// other device, and where its flash keeps the database. Written once here;
// the link finds and opens by it, the virtual scanner presents it, the udev
// rule grants it and the device list names its modes.
#include <cstddef>
#include <cstdint>
#include <optional>

// The identities a scanner takes on the bus, each under its own product ID.
enum class ScannerMode : std::uint8_t { Normal, Loading, Direct };

struct ScannerKind {
  std::uint16_t vendorId;
  std::uint16_t normalProductId;   // scans; takes text commands
  std::uint16_t loadingProductId;  // takes the flash commands, after the switch
  std::uint16_t directProductId;   // takes the flash commands without a switch
  std::uint8_t reportId;           // byte 0 of every vendor report, both ways
  std::size_t reportLength;        // of every vendor report, the ID byte included
  std::uint32_t sectorSize;        // the flash's erase unit
  std::uint32_t dataAreaAddress;   // where the database's data area starts in the flash

  constexpr std::uint16_t ProductId(ScannerMode mode) const {
    switch (mode) {
      case ScannerMode::Normal: return normalProductId;
      case ScannerMode::Loading: return loadingProductId;
      case ScannerMode::Direct: return directProductId;
    }
    return 0;
  }
  // The mode a device with these IDs is in; none for any other device.
  constexpr std::optional<ScannerMode> ModeOf(std::uint16_t vendor, std::uint16_t product) const {
    if (vendor != vendorId) return std::nullopt;
    for (ScannerMode mode : {ScannerMode::Normal, ScannerMode::Loading, ScannerMode::Direct})
      if (product == ProductId(mode)) return mode;
    return std::nullopt;
  }
  // The start of the sector that holds `address`.
  constexpr std::uint32_t SectorOf(std::uint32_t address) const { return address - address % sectorSize; }
  // How many sectors `bytes` bytes from a sector's start take.
  constexpr std::size_t SectorsFor(std::size_t bytes) const { return (bytes + sectorSize - 1) / sectorSize; }
};

inline constexpr ScannerKind SCANNER = {0x0581, 0x020C, 0x0110, 0x0115, 0xBA, 64, 4096, 0x120000};

// "normal", "loading" or "direct".
constexpr const char* ModeName(ScannerMode mode) {
  switch (mode) {
    case ScannerMode::Normal: return "normal";
    case ScannerMode::Loading: return "loading";
    case ScannerMode::Direct: return "direct";
  }
  return "";
}
