// Any bytes as a barcode list, with and without the 13-byte rule. Whatever
// the reader accepts must convert into an image that checks out, in which
// every record is found with its text, without a byte written out of bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "format/flash_database.h"
#include "loader/convert/barcode_list.h"
#include "loader/convert/flash_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool check13 = data[0] & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  BarcodeList list;
  std::string message;
  if (!ParseBarcodeList(bytes, check13, list, message)) {
    if (message.empty()) std::abort();
    return 0;
  }
  if (list.RecordCount() > MAX_RECORDS) return 0;
  DuplicatePair pair;
  if (FindDuplicateBarcode(list, pair)) {
    if (!(pair.firstLine < pair.secondLine && pair.secondLine <= list.lineCount)) std::abort();
    return 0;
  }
  SortRecords(list);
  const std::size_t n = list.RecordCount();
  const std::size_t end = FlashImageEnd(list, n);
  if (end > IMAGE_BUFFER_SIZE) return 0;
  // A buffer just as large as the image, so any write past E is caught.
  std::vector<std::uint8_t> image(end, 0xFF);
  BuildFlashImage(list, n, image.data());
  ImageSummary summary;
  std::string problem;
  if (!CheckImage(image.data(), image.size(), summary, problem) || summary.database.records != n) std::abort();
  for (std::size_t k = 1; k <= n; ++k) {
    auto text = LookUpBarcode(image.data() + IMAGE_HEADER_SIZE, end - IMAGE_HEADER_SIZE, list.records[k].barcode);
    if (!text || *text != list.Text(k)) std::abort();
  }
  return 0;
}
