#include "loader/convert/database_list.h"

#include <string_view>
#include <vector>

#include "format/flash_database.h"

namespace {

// The title line's first field, which the reader ignores.
constexpr char BARCODE_TITLE[] = "\xCC\xF5\xC2\xEB";  // 条码 in GBK

struct Record {
  std::string barcode;
  std::vector<std::string> lines;  // the text's values, each "Title:value" or a bare value
};

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

std::vector<Record> ReadRecords(const std::uint8_t* data, std::size_t size) {
  std::vector<Record> records;
  if (data[DATA_GROUP_SIZE] == 0) return records;
  const std::size_t firstText = ReadBe32(data + DATA_RECORD_INDEX + BARCODE_FIELD_SIZE);
  const std::size_t count = (firstText - DATA_RECORD_INDEX) / INDEX_ENTRY_SIZE;
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint8_t* entry = data + DATA_RECORD_INDEX + k * INDEX_ENTRY_SIZE;
    Record record;
    for (std::size_t i = 0; i < BARCODE_FIELD_SIZE && entry[i] != 0xFF; ++i)
      record.barcode += static_cast<char>(entry[i]);
    const std::size_t text = ReadBe32(entry + BARCODE_FIELD_SIZE);
    if (text >= size || text + 1 + data[text] > size) break;
    record.lines = SplitLines({reinterpret_cast<const char*>(data + text + 1), data[text]});
    records.push_back(std::move(record));
  }
  return records;
}

// The titles of a text's lines: each line's part before its first colon.
std::vector<std::string> TitlesOf(const Record& record) {
  std::vector<std::string> titles;
  for (const std::string& line : record.lines) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) break;
    titles.push_back(line.substr(0, colon));
  }
  return titles;
}

}  // namespace

std::string ListFromDatabase(const std::uint8_t* data, std::size_t size) {
  const std::vector<Record> records = ReadRecords(data, size);
  std::vector<std::string> titles;
  for (const Record& record : records) {
    std::vector<std::string> own = TitlesOf(record);
    if (own.size() > titles.size()) titles = std::move(own);
  }
  std::string list = BARCODE_TITLE;
  for (const std::string& title : titles) list += "\t" + title;
  list += "\n";
  for (const Record& record : records) {
    std::string line = record.barcode;
    if (record.lines.empty()) line += "\t";  // an empty text: the barcode and nothing after its tab
    bool first = true;
    for (std::size_t j = 0; j < record.lines.size(); ++j) {
      const std::string& value = record.lines[j];
      const bool titled = j < titles.size() && value.compare(0, titles[j].size() + 1, titles[j] + ":") == 0;
      // A record without a barcode was a line without a tab: its one value is the line.
      if (!(first && record.barcode.empty() && record.lines.size() == 1)) line += "\t";
      line += titled ? value.substr(titles[j].size() + 1) : value;
      first = false;
    }
    list += line + "\n";
  }
  return list;
}

std::vector<std::string> BarcodesAt(const std::uint8_t* data, std::size_t size, std::size_t at) {
  std::vector<std::string> found;
  if (size <= DATA_RECORD_INDEX || data[DATA_GROUP_SIZE] == 0) return found;
  auto barcode = [](const std::uint8_t* entry) {
    std::string text;
    for (std::size_t i = 0; i < BARCODE_FIELD_SIZE && entry[i] != 0xFF; ++i) text += static_cast<char>(entry[i]);
    return text;
  };
  const auto holds = [at](std::size_t from, std::size_t length) { return at >= from && at < from + length; };
  for (std::size_t g = 0; g < GROUP_COUNT; ++g) {
    const std::size_t entry = DATA_GROUP_INDEX + g * INDEX_ENTRY_SIZE;
    if (holds(entry, INDEX_ENTRY_SIZE) && data[entry] != 0xFF) found.push_back(barcode(data + entry));
  }
  const std::size_t firstText = ReadBe32(data + DATA_RECORD_INDEX + BARCODE_FIELD_SIZE);
  const std::size_t count = firstText > DATA_RECORD_INDEX ? (firstText - DATA_RECORD_INDEX) / INDEX_ENTRY_SIZE : 0;
  for (std::size_t k = 0; k < count && DATA_RECORD_INDEX + (k + 1) * INDEX_ENTRY_SIZE <= size; ++k) {
    const std::uint8_t* entry = data + DATA_RECORD_INDEX + k * INDEX_ENTRY_SIZE;
    const std::size_t text = ReadBe32(entry + BARCODE_FIELD_SIZE);
    const bool inText = text < size && holds(text, 1 + std::size_t{data[text]});
    if (holds(DATA_RECORD_INDEX + k * INDEX_ENTRY_SIZE, INDEX_ENTRY_SIZE) || inText) found.push_back(barcode(entry));
  }
  return found;
}
