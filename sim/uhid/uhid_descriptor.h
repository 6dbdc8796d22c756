#pragma once
// The report descriptor that the scanner presents on a kernel's HID bus: a
// boot keyboard collection and the vendor collection that carries the
// command reports, keyboard first as the scanner lists them.
#include <cstdint>
#include <string_view>
#include <vector>

// The keyboard's own report ID; the vendor reports use OUT_REPORT_ID (0xBA).
inline constexpr std::uint8_t KEYBOARD_REPORT_ID = 0x01;

// Usage page and usage of the vendor collection.
inline constexpr std::uint16_t VENDOR_USAGE_PAGE = 0xFF00;
inline constexpr std::uint16_t VENDOR_USAGE = 0x01;

// The scanner's own order, or the vendor collection first: a HID stack that
// shows only a device's first top-level collection then shows the command
// channel.
enum class CollectionOrder { KeyboardFirst, VendorFirst };

// "keyboard-first" or "vendor-first"; false for anything else.
bool ParseCollectionOrder(std::string_view text, CollectionOrder& order);

std::vector<std::uint8_t> ScannerReportDescriptor(CollectionOrder order = CollectionOrder::KeyboardFirst);
