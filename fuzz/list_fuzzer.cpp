// Any bytes as a barcode list, with and without the 13-byte rule, in each
// syntax (TAB with and without quoting, comma, semicolon). Whatever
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
  ListOptions options;
  options.check13 = data[0] & 1;
  options.csv = data[0] & 2;
  options.literalQuotes = data[0] & 4;
  static const ListSeparator separators[] = {ListSeparator::Auto, ListSeparator::Tab, ListSeparator::Comma,
                                             ListSeparator::Semicolon};
  options.separator = separators[(data[0] >> 3) & 3];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  BarcodeList list;
  std::string message;
  if (!ParseBarcodeList(bytes, options, list, message)) {
    if (message.empty()) std::abort();
    return 0;
  }
  if (list.RecordCount() > MAX_RECORDS) return 0;
  DuplicatePair pair;
  if (FindDuplicateBarcode(list, pair)) {
    if (!(pair.firstLine < pair.secondLine && pair.secondLine <= list.lastLine)) std::abort();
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
