#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "format/barcode_field.h"
#include "format/scanner_kind.h"

// The barcode database as the scanner keeps it in its flash. The loader builds
// it behind a 36-byte header in a 2 MB image; the data area (everything after
// the header) goes to flash address DATA_AREA_ADDRESS. Offsets inside the data
// area are big-endian and counted from its first byte; header fields are
// little-endian.
inline constexpr std::size_t IMAGE_BUFFER_SIZE = 0x200000;
inline constexpr std::size_t IMAGE_HEADER_SIZE = 36;
inline constexpr std::uint32_t DATA_AREA_ADDRESS = SCANNER.dataAreaAddress;
inline constexpr std::size_t GROUP_SIZE_OFFSET = 0x40;     // image offset
inline constexpr std::size_t GROUP_INDEX_OFFSET = 0x41;    // image offset
inline constexpr std::size_t RECORD_INDEX_OFFSET = 0x524;  // image offset
inline constexpr std::size_t INDEX_ENTRY_SIZE = 17;
inline constexpr std::size_t GROUP_COUNT = 64;
inline constexpr std::size_t MAX_TEXT_LENGTH = 200;
inline constexpr std::size_t MAX_RECORDS = 15000;

// The same places as offsets into the data area.
inline constexpr std::size_t DATA_GROUP_SIZE = GROUP_SIZE_OFFSET - IMAGE_HEADER_SIZE;      // 0x1C
inline constexpr std::size_t DATA_GROUP_INDEX = GROUP_INDEX_OFFSET - IMAGE_HEADER_SIZE;    // 0x1D
inline constexpr std::size_t DATA_RECORD_INDEX = RECORD_INDEX_OFFSET - IMAGE_HEADER_SIZE;  // 0x500

// Bytes an image of n records with the given stored text lengths takes:
// E, the image offset just past its last text.
constexpr std::size_t ImageEnd(std::size_t records, std::size_t textBytes) {
  return RECORD_INDEX_OFFSET + INDEX_ENTRY_SIZE * records + textBytes;
}

std::uint32_t ReadLe32(const std::uint8_t* p);
std::uint32_t ReadBe32(const std::uint8_t* p);

// What a well-formed database holds.
struct DatabaseSummary {
  std::size_t records = 0;
  std::size_t groups = 0;
  unsigned groupSize = 0;      // G, the records of the largest group
  std::size_t dataLength = 0;  // bytes from the first data byte to the last text's end
};

// Checks the data area `data` of `size` bytes: group size, group index and
// record index agree, the records are in ascending order, the texts follow
// each other up to dataLength, and the bytes the loader leaves 0xFF (before
// the group size, the unused group slots, the gap before the record index)
// are 0xFF. On a fault returns false with a reason; an offset in it is
// `shownBase` + the offset into the data area, the place in the file checked.
bool CheckDatabase(const std::uint8_t* data, std::size_t size, DatabaseSummary& summary, std::string& problem,
                   std::size_t shownBase = 0);

// Image-level facts from the header.
struct ImageSummary {
  DatabaseSummary database;
  std::size_t imageEnd = 0;  // E
  std::uint16_t crc = 0;
};

// Checks a whole image (header with length field, CRC and fixed fields, then
// the database). `size` is the number of bytes available.
bool CheckImage(const std::uint8_t* image, std::size_t size, ImageSummary& summary, std::string& problem);

// Finds a barcode the way the scanner's firmware does: a binary search in the
// group index for the last group that starts at or before it, then one in that
// group's records. Returns the text bytes (GBK, values ending with LF), or
// nothing when the barcode is not in the database. Every offset is
// bounds-checked, so any bytes may be passed.
std::optional<std::string> LookUpBarcode(const std::uint8_t* data, std::size_t size, const BarcodeField& barcode);
