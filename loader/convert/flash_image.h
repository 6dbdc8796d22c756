#pragma once
// Building the flash database image from the sorted list.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/flash_database.h"
#include "loader/convert/barcode_list.h"

// E, the image offset just past the last text, for records 1..n of the list.
std::size_t FlashImageEnd(const BarcodeList& list, std::size_t records);

// Writes the header, group index, record index and texts of records 1..n
// into `image` (IMAGE_BUFFER_SIZE bytes, filled with 0xFF by the load job first). The
// records must be sorted and distinct, and the image must fit:
// FlashImageEnd(list, n) <= IMAGE_BUFFER_SIZE.
void BuildFlashImage(const BarcodeList& list, std::size_t records, std::uint8_t* image);
// The same with the records in `order` (SortedRecordNumbers), the list
// itself left as it was read.
void BuildFlashImage(const BarcodeList& list, const std::vector<std::uint32_t>& order, std::uint8_t* image);

// The 36-byte header of an image whose data area is in place and ends at
// image offset `end` (E): length field, CRC and the fixed fields.
void WriteImageHeader(std::uint8_t* image, std::size_t end);
