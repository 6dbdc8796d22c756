/*
 * Lays out the flash image of a barcode list in a buffer the caller provides. Both builders feed
 * one writer, which fills the group index, record index and texts in a single pass, advancing a
 * cursor through each. The header goes in last, since its checksum covers everything after it.
 */
#include "loader/convert/flash_image.h"

#include <algorithm>
#include <cstring>

#include "format/crc16.h"

namespace {

void WriteLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void WriteBe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}

// An index entry: the barcode field, then a data-area offset.
void WriteEntry(std::uint8_t* image, std::size_t at, const BarcodeField& barcode, std::size_t imageOffset) {
  std::memcpy(image + at, barcode.data(), BARCODE_FIELD_SIZE);
  // Stored offsets count from the data area, so the image header's size comes off; they are
  // big-endian, unlike the header's length and checksum.
  WriteBe32(image + at + BARCODE_FIELD_SIZE, static_cast<std::uint32_t>(imageOffset - IMAGE_HEADER_SIZE));
}

}  // namespace

std::size_t FlashImageEnd(const BarcodeList& list, std::size_t records) {
  std::size_t textBytes = 0;
  // Each text takes one length byte more than its bytes; record 0 is the title line and is left
  // out.
  for (std::size_t k = 1; k <= records; ++k) textBytes += 1 + list.records[k].textLength;
  return ImageEnd(records, textBytes);
}

namespace {

// The image of n records taken in the order `recordAt(1..n)` gives; each
// text is written straight from the list's bytes into its place.
template <typename RecordAt>
void WriteImage(const BarcodeList& list, std::size_t n, RecordAt recordAt, std::uint8_t* image) {
  // The first r groups take one record more: with n = 2 * GROUP_COUNT + 3, three groups hold 3,
  // the others 2, and the size byte is 3.
  const std::size_t q = n / GROUP_COUNT, r = n % GROUP_COUNT;
  image[GROUP_SIZE_OFFSET] = static_cast<std::uint8_t>(r ? q + 1 : q);

  std::size_t groupEntry = GROUP_INDEX_OFFSET;
  std::size_t recordEntry = RECORD_INDEX_OFFSET;
  // Texts start right behind the n record entries; ReadRecords works out the record count from the
  // first text's offset.
  std::size_t text = RECORD_INDEX_OFFSET + INDEX_ENTRY_SIZE * n;
  std::size_t k = 1;
  // With fewer records than groups, the remaining group entries keep the bytes the buffer came
  // with.
  for (std::size_t g = 0; k <= n && g < GROUP_COUNT; ++g) {
    WriteEntry(image, groupEntry, list.records[recordAt(k)].barcode, recordEntry);
    groupEntry += INDEX_ENTRY_SIZE;
    for (std::size_t left = g < r ? q + 1 : q; left > 0 && k <= n; --left, ++k) {
      const std::size_t at = recordAt(k);
      WriteEntry(image, recordEntry, list.records[at].barcode, text);
      recordEntry += INDEX_ENTRY_SIZE;
      const std::size_t m = list.records[at].textLength;
      image[text] = static_cast<std::uint8_t>(m);
      list.WriteText(at, image + text + 1);
      text += 1 + m;
    }
  }
  WriteImageHeader(image, text);  // E
}

}  // namespace

void WriteImageHeader(std::uint8_t* image, std::size_t end) {
  static const std::uint8_t kHeaderTail[28] = {
      0x00, 0x01, 0x00, 0x00,  // 0x08: 0x0100, then 0
      0x00, 0x00, 0x12, 0x00,  // 0x0C: DATA_AREA_ADDRESS
      0x01, 0x00, 0x00, 0x00,  // 0x10: 1, then 0
      0x00, 0x00, 0x00, 0x00,  // 0x14
      0x01, 0x00, 0x00, 0x00,  // 0x18
      0x00, 0x00, 0x00, 0x00,  // 0x1C
      0x00, 0x00, 0x00, 0x00,  // 0x20
  };
  std::memcpy(image + 8, kHeaderTail, sizeof kHeaderTail);
  // The tail must be in place before this sum, which skips the length and checksum fields
  // themselves.
  WriteLe32(image + 4, CalcCrc16(image + 8, end - 8));
  WriteLe32(image, static_cast<std::uint32_t>(end - 8));
}

void BuildFlashImage(const BarcodeList& list, std::size_t records, std::uint8_t* image) {
  WriteImage(
      list, records, [](std::size_t k) { return k; }, image);
}

void BuildFlashImage(const BarcodeList& list, const std::vector<std::uint32_t>& order, std::uint8_t* image) {
  // Positions run from 1, the vector from 0.
  WriteImage(
      list, order.size(), [&](std::size_t k) { return order[k - 1]; }, image);
}
