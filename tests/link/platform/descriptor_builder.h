/*
 * Assembles descriptor bytes in a vector, in the order of the calls; the building methods return
 * the builder, so calls can be chained. The named methods supply a type and tag to Item, which
 * packs the prefix byte and the data. No order or nesting is checked, so a test can build
 * malformed descriptors too, and has to close its own collections. The functions at the end return
 * complete collections, which Append can join into one device.
 */
#pragma once
// Builds HID report descriptors item by item, so that a test case reads as
// the descriptor it stands for.
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace hidraw_test {

using Bytes = std::vector<std::uint8_t>;

class Descriptor {
 public:
  // A short item with the smallest data size that holds `value`, or `size`
  // data bytes when given (0, 1, 2 or 4).
  Descriptor& Item(unsigned type, unsigned tag, std::uint32_t value, int size = -1) {
    // Zero still takes one data byte; an item without data must ask for size 0, as Push, Pop and
    // EndCollection do. 0xFF takes one byte, 0x100 two and 0x10000 four.
    if (size < 0) size = value == 0 ? 1 : value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : 4;
    // The prefix has two bits for the size, so code 3 means four bytes and a size of three cannot
    // be expressed.
    const unsigned code = size == 0 ? 0 : size == 1 ? 1 : size == 2 ? 2 : 3;
    // UsagePage(0xFF00) has tag 0, type 1 and code 2, which gives 0x06; the data follows low byte
    // first, so the item is 06 00 FF.
    bytes_.push_back(static_cast<std::uint8_t>(tag << 4 | type << 2 | code));
    for (int i = 0; i < size; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
  }
  // Adds bytes without a prefix, which allows items that Item cannot produce, such as one cut
  // short.
  Descriptor& Raw(std::initializer_list<std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes);
    return *this;
  }
  // Global items, such as the usage page or report size, stay in force for a parser across the
  // seam; the appended part has to set its own.
  Descriptor& Append(const Descriptor& other) {
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    return *this;
  }

  Descriptor& UsagePage(std::uint32_t v) { return Item(1, 0x0, v); }
  // A usage of four bytes carries its usage page in the upper half, so size 4 changes the meaning
  // even of a small value.
  Descriptor& Usage(std::uint32_t v, int size = -1) { return Item(2, 0x0, v, size); }
  Descriptor& UsageMinimum(std::uint32_t v) { return Item(2, 0x1, v); }
  Descriptor& UsageMaximum(std::uint32_t v) { return Item(2, 0x2, v); }
  Descriptor& LogicalMaximum(std::uint32_t v) { return Item(1, 0x2, v); }
  Descriptor& ReportSize(std::uint32_t v) { return Item(1, 0x7, v); }
  Descriptor& ReportId(std::uint32_t v) { return Item(1, 0x8, v); }
  Descriptor& ReportCount(std::uint32_t v) { return Item(1, 0x9, v); }
  Descriptor& Push() { return Item(1, 0xA, 0, 0); }
  Descriptor& Pop() { return Item(1, 0xB, 0, 0); }
  // In the flags, 0x02 is a variable field, 0x01 constant padding, 0x00 an array and 0x06 a
  // relative variable.
  Descriptor& Input(std::uint32_t flags = 0x02) { return Item(0, 0x8, flags); }
  Descriptor& Output(std::uint32_t flags = 0x02) { return Item(0, 0x9, flags); }
  Descriptor& Feature(std::uint32_t flags = 0x02) { return Item(0, 0xB, flags); }
  Descriptor& Collection(std::uint32_t type) { return Item(0, 0xA, type); }
  Descriptor& Application() { return Collection(0x01); }
  Descriptor& Physical() { return Collection(0x00); }
  Descriptor& EndCollection() { return Item(0, 0xC, 0, 0); }
  Descriptor& LongItem(std::uint8_t tag, std::initializer_list<std::uint8_t> data) {
    bytes_.push_back(0xFE);
    // The length is a single byte, so the data may not exceed 255 bytes.
    bytes_.push_back(static_cast<std::uint8_t>(data.size()));
    bytes_.push_back(tag);
    bytes_.insert(bytes_.end(), data);
    return *this;
  }

  const Bytes& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  Bytes bytes_;
};

// A boot keyboard: 8 bytes in (modifiers, reserved, six keys), 1 byte out
// (five LEDs and padding).
inline Descriptor Keyboard(int reportId = 0) {
  Descriptor d;
  d.UsagePage(0x01).Usage(0x06).Application();
  // Report ID 0 is reserved in HID, so 0 can stand for a descriptor without IDs.
  if (reportId) d.ReportId(static_cast<std::uint32_t>(reportId));
  // Input bits: 8 × 1 + 1 × 8 + 6 × 8 = 64. The key page is set again after the LEDs, because
  // their page 0x08 would otherwise still apply to the six keys.
  d.UsagePage(0x07)
      .UsageMinimum(0xE0)
      .UsageMaximum(0xE7)
      .ReportSize(1)
      .ReportCount(8)
      .Input()
      .ReportSize(8)
      .ReportCount(1)
      .Input(0x01)
      .UsagePage(0x08)
      .UsageMinimum(1)
      .UsageMaximum(5)
      .ReportSize(1)
      .ReportCount(5)
      .Output()
      .ReportSize(3)
      .ReportCount(1)
      .Output(0x01)
      .UsagePage(0x07)
      .UsageMinimum(0)
      .UsageMaximum(0x65)
      .ReportSize(8)
      .ReportCount(6)
      .Input(0x00)
      .EndCollection();
  return d;
}

// A mouse: three buttons, padding, X and Y inside a physical collection:
// 3 bytes in.
inline Descriptor Mouse(int reportId = 0) {
  Descriptor d;
  d.UsagePage(0x01).Usage(0x02).Application();
  if (reportId) d.ReportId(static_cast<std::uint32_t>(reportId));
  // 3 + 5 + 2 × 8 = 24 bits. Two collections are open by now, hence the two closing items.
  d.Usage(0x01)
      .Physical()
      .UsagePage(0x09)
      .UsageMinimum(1)
      .UsageMaximum(3)
      .ReportSize(1)
      .ReportCount(3)
      .Input()
      .ReportSize(5)
      .ReportCount(1)
      .Input(0x01)
      .UsagePage(0x01)
      .Usage(0x30)
      .Usage(0x31)
      .ReportSize(8)
      .ReportCount(2)
      .Input(0x06)
      .EndCollection()
      .EndCollection();
  return d;
}

// The scanner's vendor collection: 63 bytes each way behind report ID 0xBA.
inline Descriptor ScannerVendor(std::uint32_t usage = 0x01) {
  Descriptor d;
  // Usage is a local item that ends with each main item, so it is repeated for Input and Output,
  // while page and report size carry on. The parameter changes the collection's usage alone.
  d.UsagePage(0xFF00)
      .Usage(usage)
      .Application()
      .ReportId(0xBA)
      .Usage(0x01)
      .LogicalMaximum(0xFF)
      .ReportSize(8)
      .ReportCount(63)
      .Input()
      .Usage(0x01)
      .ReportCount(63)
      .Output()
      .EndCollection();
  return d;
}

}  // namespace hidraw_test
