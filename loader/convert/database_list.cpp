#include "loader/convert/database_list.h"

#include <string_view>
#include <vector>

#include "format/flash_database.h"

namespace {

// The title line's first field, which the reader ignores.
constexpr char BARCODE_TITLE[] = "\xCC\xF5\xC2\xEB";  // 条码 in GBK

struct Record {
  std::string barcode;
  std::string text;
  std::vector<std::string> lines;  // the text's lines, each "Title:value" or a bare value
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
    record.text.assign(reinterpret_cast<const char*>(data + text + 1), data[text]);
    record.lines = SplitLines(record.text);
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

// A field as the reader takes it back: quoted as a spreadsheet quotes when
// it holds a TAB or a line break or begins with a quote, else as it is.
std::string Field(std::string_view value) {
  if (value.find_first_of("\t\r\n") == std::string_view::npos && !value.starts_with('"')) return std::string(value);
  std::string quoted = "\"";
  for (const char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// A text's values under `titles`: column j's value begins after its title
// and ends at the LF after which the next column's title follows, so that a
// value holding a line break stays one value. False when the text does not
// take the titles so (or was cut and has no last LF).
bool ValuesOf(const std::string& text, const std::vector<std::string>& titles, std::vector<std::string>& values) {
  values.clear();
  if (!text.empty() && text.back() != '\n') return false;
  for (std::size_t at = 0, j = 0; at < text.size(); ++j) {
    const std::string title = j < titles.size() ? titles[j] + ":" : "";
    if (text.compare(at, title.size(), title) != 0) return false;
    const std::size_t from = at + title.size();
    const std::string next = j + 1 < titles.size() ? titles[j + 1] + ":" : "";
    std::size_t end = text.find('\n', from);
    while (end + 1 < text.size() && text.compare(end + 1, next.size(), next) != 0) end = text.find('\n', end + 1);
    values.push_back(text.substr(from, end - from));
    at = end + 1;
  }
  return true;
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
  for (const std::string& title : titles) list += "\t" + Field(title);
  list += "\n";
  std::vector<std::string> values;
  for (const Record& record : records) {
    std::string line = Field(record.barcode);
    if (!ValuesOf(record.text, titles, values)) {
      // A cut text: its lines as values, each under its title where it has it.
      values.clear();
      for (std::size_t j = 0; j < record.lines.size(); ++j) {
        const std::string& value = record.lines[j];
        const bool titled = j < titles.size() && value.compare(0, titles[j].size() + 1, titles[j] + ":") == 0;
        values.push_back(titled ? value.substr(titles[j].size() + 1) : value);
      }
    }
    if (record.barcode.empty() && !values.empty()) {
      // A record without a barcode was a line without a TAB: its one value is
      // the whole text after the first title.
      const std::string head = titles.empty() ? "" : titles[0] + ":";
      const std::size_t from = record.text.compare(0, head.size(), head) == 0 ? head.size() : 0;
      std::string whole = record.text.substr(from);
      if (!whole.empty() && whole.back() == '\n') whole.pop_back();
      list += Field(whole) + "\n";
      continue;
    }
    if (values.empty()) line += "\t";  // an empty text: the barcode and nothing after its TAB
    for (const std::string& value : values) line += "\t" + Field(value);
    // An empty last value would count as a trailing TAB: one more TAB keeps it.
    if (!values.empty() && values.back().empty()) line += "\t";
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
