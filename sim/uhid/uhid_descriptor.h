#pragma once
// The report descriptor that the scanner presents on a kernel's HID bus: a
// boot keyboard collection first, as the scanner lists it, then the vendor
// collection that carries the command reports.
#include <cstdint>
#include <vector>

// The keyboard's own report ID; the vendor reports use OUT_REPORT_ID (0xBA).
inline constexpr std::uint8_t KEYBOARD_REPORT_ID = 0x01;

// Usage page and usage of the vendor collection.
inline constexpr std::uint16_t VENDOR_USAGE_PAGE = 0xFF00;
inline constexpr std::uint16_t VENDOR_USAGE = 0x01;

std::vector<std::uint8_t> ScannerReportDescriptor();
