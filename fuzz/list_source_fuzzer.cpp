// Any bytes as a list file in any encoding and either separator, as the load
// job reads it: the encoding step, then the reader. Whatever is accepted must
// convert into an image that checks out, in which every record is found with
// its text, no text is longer than 200 bytes, every message is UTF-8, and
// nothing is read or written out of bounds.
//
// With bit 4 of the first byte set, the bytes are instead a table of cells
// (0x1E ends a row, 0x1F a cell) that is written as a spreadsheet writes CSV
// or a TAB list (bit 7); the reader must give back every cell, each record's
// text built from them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "format/flash_database.h"
#include "format/utf8.h"
#include "loader/convert/barcode_list.h"
#include "loader/convert/flash_image.h"
#include "loader/convert/list_encoding.h"

namespace {

// A record's whole text from its values joined by TAB, the plain way: each
// value with its column's title and LF. No values and one empty value are
// both stored as nothing: `oneEmpty` says which.
std::string TabText(const BarcodeList& list, std::string_view rest, bool oneEmpty) {
  if (rest.empty() && !oneEmpty) return {};
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t tab = rest.find('\t', at);
    fields.push_back(rest.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
    if (tab == std::string_view::npos) break;
    at = tab + 1;
  }
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i + 1 <= MAX_TITLES) text += list.titles[i + 1];
    text += fields[i];
    text += '\n';
  }
  return text;
}

using Row = std::vector<std::string>;

// A cell as a spreadsheet saves it: in quotes, with its quotes doubled, when
// it holds the separator, a quote, a TAB or a line break (or when `quoteAll`).
std::string Cell(const std::string& cell, char separator, bool quoteAll) {
  const char special[] = {separator, '"', '\t', '\r', '\n', '\0'};
  if (!quoteAll && cell.find_first_of(special) == std::string::npos) return cell;
  std::string out = "\"";
  for (char c : cell) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// A cell's value as the image keeps it: a CR LF or CR inside it is a line
// end, a TAB a space.
std::string Value(const std::string& cell) {
  std::string value;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] == '\t') value += ' ';
    else if (cell[i] != '\r') value += cell[i];
    else if (i + 1 == cell.size() || cell[i + 1] != '\n') value += '\n';
  }
  return value;
}

bool Blank(const Row& row) {
  for (const std::string& cell : row)
    if (cell.find_first_not_of(' ') != std::string::npos) return false;
  return true;
}

// What a spreadsheet shows for a long number: digits, maybe a fraction, E+ and digits.
bool ShownAsNumber(const std::string& cell) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < cell.size() && cell[i] >= '0' && cell[i] <= '9') ++i;
    return i > from;
  };
  if (!digits()) return false;
  if (i < cell.size() && cell[i] == '.' && (++i, !digits())) return false;
  if (i + 1 >= cell.size() || (cell[i] != 'E' && cell[i] != 'e') || cell[i + 1] != '+') return false;
  i += 2;
  return digits() && i == cell.size();
}

// The list of `rows` written with `separator` must read back as the rows
// say: titles from the first row, then per row its barcode and its cells
// under them; blank rows skipped, keeping their numbers.
void CheckRoundTrip(const std::vector<Row>& rows, char separator, bool quoteAll, bool crlf) {
  std::string file;
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i)
      file += (i ? std::string(1, separator) : "") + Cell(row[i], separator, quoteAll);
    file += crlf ? "\r\n" : "\n";
  }
  ListOptions options;
  options.check13 = false;
  options.separator = separator == '\t' ? ListSeparator::Tab : ListSeparator::Comma;
  BarcodeList list;
  std::string message;
  const bool ok = ParseBarcodeList(file, options, list, message);

  std::vector<std::string> titles(1);  // titles[j]: column j's
  const Row& head = rows[0];
  for (std::size_t i = head.size() > 1 ? 1 : 0; i < head.size(); ++i) {
    if (i + 1 == head.size() && head[i].empty()) break;
    titles.push_back(Value(head[i]) + ":");
  }
  // The first bad barcode fails the list; a list without records fails too.
  std::size_t records = 0;
  for (std::size_t r = 1, line = 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const bool separated = row.size() > 1;
    if (Blank(row)) {
      ++line;
      continue;
    }
    if (separated && ShownAsNumber(row[0])) {
      if (ok || message != FillInMessage(MSG_BARCODE_AS_NUMBER, {static_cast<long long>(line + 1), row[0]}))
        std::abort();
      return;
    }
    const std::string barcode = separated ? Value(row[0]) : std::string();
    if (barcode.size() > BARCODE_FIELD_SIZE) {
      if (ok || message != FillInMessage(MSG_BARCODE_TOO_LONG, static_cast<long long>(line + 1))) std::abort();
      return;
    }
    if (!separated || !barcode.empty()) ++line, ++records;
  }
  if (records == 0) {
    if (ok || message != MSG_EMPTY_LIST) std::abort();
    return;
  }
  if (!ok) std::abort();
  std::size_t k = 0;  // records read so far
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const bool separated = row.size() > 1;
    const std::string barcode = separated ? Value(row[0]) : std::string();
    if (Blank(row) || (separated && barcode.empty())) continue;  // skipped, as a line that begins with a TAB
    if (++k > list.RecordCount()) std::abort();
    if (k >= LIST_CAPACITY) return;
    if (list.records[k].barcode != MakeBarcodeField(barcode)) std::abort();
    std::string whole;
    const std::size_t first = separated ? 1 : 0, end = row.size() - (row.back().empty() ? 1 : 0);
    for (std::size_t i = first; i < end; ++i) {
      const std::size_t column = i - first + 1;
      if (column < titles.size() && column <= MAX_TITLES) whole += titles[column];
      whole += Value(row[i]) + "\n";
    }
    const std::string text = list.Text(k);
    if (whole.compare(0, text.size(), text) != 0) std::abort();
    if (whole.size() <= MAX_TEXT_LENGTH ? text.size() != whole.size() : text.size() + 1 < MAX_TEXT_LENGTH) std::abort();
  }
  if (k != list.RecordCount()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  if (choice & 0x10) {
    std::vector<Row> rows(1, Row(1));
    for (std::size_t i = 1; i < size; ++i) {
      const char c = static_cast<char>(data[i]);
      if (c == '\x1E') rows.emplace_back(1);
      else if (c == '\x1F') rows.back().emplace_back();
      else rows.back().back() += c;
    }
    CheckRoundTrip(rows, choice & 0x80 ? '\t' : ',', choice & 0x20, choice & 0x40);
    return 0;
  }
  ListOptions options;
  options.check13 = choice & 1;
  options.csv = choice & 2;
  options.literalQuotes = choice & 0x20;
  static const ListSeparator separators[] = {ListSeparator::Auto, ListSeparator::Tab, ListSeparator::Comma,
                                             ListSeparator::Semicolon};
  options.separator = separators[(choice >> 6) & 3];
  static const ListEncoding encodings[] = {ListEncoding::Auto, ListEncoding::Gbk, ListEncoding::Utf8,
                                           ListEncoding::Utf16};
  options.encoding = encodings[(choice >> 2) & 3];
  const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string gbk, message;
  const char* readAs = nullptr;
  if (!ListToGbk(file, options.encoding, gbk, readAs, message)) {
    if (message.empty() || ValidUtf8Prefix(message) != message.size()) std::abort();
    return 0;
  }
  if (options.encoding == ListEncoding::Gbk && readAs) std::abort();
  BarcodeList list;
  if (!ParseBarcodeList(readAs ? gbk : std::string(file), options, list, message)) {
    if (message.empty()) std::abort();
    return 0;
  }
  const std::size_t n = list.RecordCount();
  if (n > MAX_RECORDS) return 0;
  if ((list.textsCut == 0) != (list.firstCutLine == 0) || list.firstCutLine > list.lastLine) std::abort();
  const std::vector<std::uint32_t> order = SortedRecordNumbers(list);
  DuplicatePair pair;
  if (FindDuplicateBarcode(list, order, pair)) {
    if (!(pair.firstLine < pair.secondLine && pair.secondLine <= list.lastLine)) std::abort();
    return 0;
  }
  const std::size_t end = FlashImageEnd(list, n);
  if (end > IMAGE_BUFFER_SIZE) return 0;
  // A buffer just as large as the image, so any write past E is caught.
  std::vector<std::uint8_t> image(end, 0xFF);
  BuildFlashImage(list, order, image.data());
  ImageSummary summary;
  std::string problem;
  if (!CheckImage(image.data(), image.size(), summary, problem) || summary.database.records != n) std::abort();
  for (std::size_t k = 1; k <= n; ++k) {
    const std::string text = list.Text(k);
    if (text.size() > MAX_TEXT_LENGTH) std::abort();
    {
      // The text kept is the plain one of the record's values, cut only
      // when it is too long and then by at most the half of a two-byte
      // character; no TAB reaches the scanner.
      const ListRecord& r = list.records[k];
      const std::string_view from = r.values == ListRecord::Values::InSource ? std::string_view(*list.source)
                                                                             : std::string_view(list.values);
      const std::string whole = TabText(list, from.substr(r.valuesAt, r.valuesSize), r.textLength != 0);
      if (whole.compare(0, text.size(), text) != 0 || text.find('\t') != std::string::npos) std::abort();
      if (whole.size() <= MAX_TEXT_LENGTH ? text.size() != whole.size() : text.size() + 1 < MAX_TEXT_LENGTH)
        std::abort();
    }
    auto found = LookUpBarcode(image.data() + IMAGE_HEADER_SIZE, end - IMAGE_HEADER_SIZE, list.records[k].barcode);
    if (!found || *found != text) std::abort();
  }
  return 0;
}
