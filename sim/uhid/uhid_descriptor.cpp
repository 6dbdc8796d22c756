#include "sim/uhid/uhid_descriptor.h"

#include <iterator>

#include "sim/scanner_model.h"

namespace {

// 63 data bytes each way behind the vendor report ID, so 64 with it.
constexpr std::uint8_t DATA_BYTES = REPORT_LENGTH - 1;

// The keyboard: eight bytes of keys in, five LEDs out, behind KEYBOARD_REPORT_ID.
constexpr std::uint8_t KEYBOARD_COLLECTION[] = {
    0x05, 0x01,                // Usage Page (Generic Desktop)
    0x09, 0x06,                // Usage (Keyboard)
    0xA1, 0x01,                // Collection (Application)
    0x85, KEYBOARD_REPORT_ID,  //   Report ID
    0x05, 0x07,                //   Usage Page (Keyboard)
    0x19, 0xE0,
    0x29, 0xE7,  //   Usage Minimum / Maximum (modifier keys)
    0x15, 0x00,
    0x25, 0x01,  //   Logical Minimum 0 / Maximum 1
    0x75, 0x01,
    0x95, 0x08,  //   Report Size 1, Count 8
    0x81, 0x02,  //   Input (Data, Variable)
    0x95, 0x01,
    0x75, 0x08,  //   Report Count 1, Size 8
    0x81, 0x01,  //   Input (Constant): reserved byte
    0x05, 0x08,  //   Usage Page (LEDs)
    0x19, 0x01,
    0x29, 0x05,  //   Usage Minimum / Maximum
    0x95, 0x05,
    0x75, 0x01,  //   Report Count 5, Size 1
    0x91, 0x02,  //   Output (Data, Variable)
    0x95, 0x01,
    0x75, 0x03,  //   Report Count 1, Size 3
    0x91, 0x01,  //   Output (Constant): padding
    0x05, 0x07,  //   Usage Page (Keyboard)
    0x19, 0x00,
    0x29, 0x65,  //   Usage Minimum / Maximum
    0x15, 0x00,
    0x25, 0x65,  //   Logical Minimum / Maximum
    0x95, 0x06,
    0x75, 0x08,  //   Report Count 6, Size 8
    0x81, 0x00,  //   Input (Data, Array)
    0xC0,        // End Collection
};

// The vendor collection of the command reports.
constexpr std::uint8_t VENDOR_COLLECTION[] = {
    0x06,
    VENDOR_USAGE_PAGE & 0xFF,
    VENDOR_USAGE_PAGE >> 8,  // Usage Page (vendor)
    0x09,
    VENDOR_USAGE,  // Usage
    0xA1,
    0x01,  // Collection (Application)
    0x85,
    OUT_REPORT_ID,  //   Report ID
    0x15,
    0x00,
    0x26,
    0xFF,
    0x00,  //   Logical Minimum 0 / Maximum 255
    0x75,
    0x08,
    0x95,
    DATA_BYTES,  //   Report Size 8, Count 63
    0x09,
    0x01,
    0x81,
    0x02,  //   Input (Data, Variable)
    0x09,
    0x01,
    0x91,
    0x02,  //   Output (Data, Variable)
    0xC0,  // End Collection
};

}  // namespace

bool ParseCollectionOrder(std::string_view text, CollectionOrder& order) {
  if (text == "keyboard-first") order = CollectionOrder::KeyboardFirst;
  else if (text == "vendor-first") order = CollectionOrder::VendorFirst;
  else return false;
  return true;
}

std::vector<std::uint8_t> ScannerReportDescriptor(CollectionOrder order) {
  std::vector<std::uint8_t> bytes;
  const auto append = [&bytes](const auto& collection) {
    bytes.insert(bytes.end(), std::begin(collection), std::end(collection));
  };
  if (order == CollectionOrder::KeyboardFirst) {
    append(KEYBOARD_COLLECTION);
    append(VENDOR_COLLECTION);
  } else {
    append(VENDOR_COLLECTION);
    append(KEYBOARD_COLLECTION);
  }
  return bytes;
}
