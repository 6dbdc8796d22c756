#include "loader/convert/barcode_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "format/flash_database.h"
#include "loader/convert/list_file.h"

namespace {

constexpr char TAB = '\t';
constexpr char LF = '\n';
constexpr std::size_t NO_TAB = std::string_view::npos;

// Appends to a text, keeping no more than the image will store of it.
void AppendCapped(std::string& text, std::string_view piece) {
  if (text.size() < MAX_TEXT_LENGTH)
    text.append(piece.substr(0, MAX_TEXT_LENGTH - text.size()));
}

const std::string& Title(const BarcodeList& list, std::size_t column) {
  static const std::string none;
  return column <= MAX_TITLES ? list.titles[column] : none;
}

void ReadTitleLine(std::string_view line, BarcodeList& list) {
  std::size_t tab = line.find(TAB);
  std::string_view rest = tab == NO_TAB ? line : line.substr(tab + 1);
  std::size_t column = 1;
  auto add = [&](std::string_view title) {
    if (column <= MAX_TITLES) list.titles[column] = std::string(title) + ":";
    ++column;  // titles past the table are dropped; their columns show bare values
  };
  while (!rest.empty() && (tab = rest.find(TAB)) != NO_TAB) {
    add(rest.substr(0, tab));
    rest = rest.substr(tab + 1);
  }
  if (!rest.empty()) add(rest);
}

std::string BuildText(std::string_view rest, const BarcodeList& list) {
  std::string text;
  std::size_t column = 1, tab;
  while (!rest.empty() && (tab = rest.find(TAB)) != NO_TAB) {
    AppendCapped(text, Title(list, column));
    AppendCapped(text, rest.substr(0, tab));
    AppendCapped(text, "\n");
    rest = rest.substr(tab + 1);
    ++column;
  }
  if (!rest.empty()) {
    AppendCapped(text, Title(list, column));
    AppendCapped(text, rest);
    AppendCapped(text, "\n");
  }
  return text;
}

// Returns false with the message when the line breaks a rule.
bool ReadDataLine(std::string_view line, bool check13, BarcodeList& list, std::string& message) {
  const std::size_t k = list.lineCount;  // the index this line takes
  const std::size_t p = line.find(TAB);
  if (p != NO_TAB && p > BARCODE_FIELD_SIZE) {
    message = FillInMessage(MSG_BARCODE_TOO_LONG, static_cast<long long>(k + 1));
    return false;
  }
  if (check13 && (p == NO_TAB || p < BARCODE_FIELD_SIZE)) {
    message = FillInMessage(MSG_BARCODE_TOO_SHORT, static_cast<long long>(k + 1));
    return false;
  }
  if (p == 0) return true;  // no barcode: the line is skipped and takes no index
  if (k < LIST_CAPACITY) {
    list.barcodes.push_back(MakeBarcodeField(p == NO_TAB ? std::string_view{} : line.substr(0, p)));
    list.texts.push_back(BuildText(p == NO_TAB ? line : line.substr(p + 1), list));
  }
  ++list.lineCount;
  return true;
}

}  // namespace

bool ParseBarcodeList(std::string_view bytes, bool check13, BarcodeList& list,
                      std::string& message) {
  list = BarcodeList{};
  if (bytes.empty()) {
    message = MSG_EMPTY_FILE;
    return false;
  }
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find(LF, start);
    std::size_t next = end == NO_TAB ? bytes.size() : end + 1;
    if (end == NO_TAB) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    // Text mode turns CR LF into LF; a CR elsewhere is an ordinary byte.
    if (end < bytes.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = next;
    if (list.lineCount == 0) {
      ReadTitleLine(line, list);
      list.barcodes.emplace_back();  // entry 0 belongs to the title line and is not used
      list.barcodes[0].fill(BARCODE_FILL);
      list.texts.emplace_back();
      list.lineCount = 1;
    } else if (!ReadDataLine(line, check13, list, message)) {
      return false;
    }
  }
  return true;
}

bool ReadBarcodeList(const std::string& fileName, bool check13, BarcodeList& list,
                     std::string& message) {
  std::string bytes;
  switch (ReadListFile(fileName, bytes)) {
    case ListFileStatus::CannotOpen:
      message = MSG_CANNOT_OPEN;
      return false;
    case ListFileStatus::TooLarge:
      message = MSG_FILE_TOO_LARGE;
      return false;
    case ListFileStatus::Read:
      break;
  }
  return ParseBarcodeList(bytes, check13, list, message);
}

namespace {

bool HasGbkLeadByte(const BarcodeField& field) {
  for (std::uint8_t byte : field)
    if (byte >= 0x81 && byte <= 0xFE) return true;
  return false;
}

// Record numbers 1..n sorted by barcode; equal barcodes keep their order.
std::vector<std::uint32_t> SortedRecordNumbers(const BarcodeList& list) {
  // Only stored records take part; a list longer than the tables is refused
  // by its record count before it gets here.
  const std::size_t n = std::min(list.RecordCount(), list.barcodes.size() - 1);
  std::vector<std::uint32_t> order(n);
  const bool plainBytes = std::none_of(list.barcodes.begin() + 1, list.barcodes.begin() + 1 + static_cast<long>(n),
                                       HasGbkLeadByte);
  if (!plainBytes) {
    std::iota(order.begin(), order.end(), 1u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return CompareBarcodeFields(list.barcodes[a], list.barcodes[b]) < 0;
    });
    return order;
  }
  // Without GBK characters the order is that of the bytes, so each field
  // packs into two integers with the record number in the low bits: one
  // plain sort of 16-byte keys, equal barcodes left in record order.
  struct Key {
    std::uint64_t high, low;
    bool operator<(const Key& o) const { return high != o.high ? high < o.high : low < o.low; }
  };
  std::vector<Key> keys(n);
  for (std::uint32_t k = 1; k <= n; ++k) {
    const BarcodeField& f = list.barcodes[k];
    std::uint64_t high = 0, low = 0;
    for (std::size_t i = 0; i < 8; ++i) high = (high << 8) | f[i];
    for (std::size_t i = 8; i < BARCODE_FIELD_SIZE; ++i) low = (low << 8) | f[i];
    keys[k - 1] = {high, (low << 24) | k};
  }
  std::sort(keys.begin(), keys.end());
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(keys[i].low & 0xFFFFFF);
  return order;
}

}  // namespace

bool FindDuplicateBarcode(const BarcodeList& list, DuplicatePair& pair) {
  // The pairwise search stops at the smallest i that has an equal barcode
  // after it, and there at the smallest such j. In a stable sort equal
  // barcodes stand together in record order, so each run's first two members
  // are its candidate, and the run whose first member is smallest wins.
  const std::vector<std::uint32_t> order = SortedRecordNumbers(list);
  std::size_t bestI = 0, bestJ = 0;
  for (std::size_t at = 0; at + 1 < order.size(); ++at) {
    if (list.barcodes[order[at]] != list.barcodes[order[at + 1]]) continue;
    if (bestI == 0 || order[at] < bestI) {
      bestI = order[at];
      bestJ = order[at + 1];
    }
    while (at + 1 < order.size() && list.barcodes[order[at]] == list.barcodes[order[at + 1]]) ++at;
  }
  if (bestI == 0) return false;
  pair.firstLine = bestI + 1;
  pair.secondLine = bestJ + 1;
  return true;
}

void SortRecords(BarcodeList& list) {
  const std::vector<std::uint32_t> order = SortedRecordNumbers(list);
  std::vector<BarcodeField> barcodes(list.barcodes.size());
  std::vector<std::string> texts(list.texts.size());
  barcodes[0] = list.barcodes[0];
  for (std::size_t k = 0; k < order.size(); ++k) {
    barcodes[k + 1] = list.barcodes[order[k]];
    texts[k + 1] = std::move(list.texts[order[k]]);
  }
  list.barcodes = std::move(barcodes);
  list.texts = std::move(texts);
}
