#include "loader/convert/barcode_list.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "format/flash_database.h"
#include "loader/convert/list_file.h"
#include "loader/convert/workbook_list.h"

namespace {

constexpr char TAB = '\t';
constexpr char LF = '\n';
constexpr char CR = '\r';
constexpr char QUOTE = '"';

bool IsGbkLead(std::uint8_t c) { return c >= 0x81 && c <= 0xFE; }
bool IsGbkTrail(std::uint8_t c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// The bytes of a text of `total` bytes that the image keeps: at most 200,
// ending after a whole character. `text` holds at least min(total, 201).
std::size_t KeptLength(const char* chars, std::size_t total) {
  if (total <= MAX_TEXT_LENGTH) return total;
  const auto* text = reinterpret_cast<const std::uint8_t*>(chars);
  std::size_t i = 0;
  while (i < MAX_TEXT_LENGTH) {
    const bool pair = IsGbkLead(text[i]) && IsGbkTrail(text[i + 1]);
    if (pair && i + 2 > MAX_TEXT_LENGTH) break;
    i += pair ? 2 : 1;
  }
  return i;
}

std::size_t Find(std::string_view bytes, char c, std::size_t from, std::size_t to) {
  const void* found = std::memchr(bytes.data() + from, c, to - from);
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) : to;
}

// What a spreadsheet shows for a long number in a General column and saves
// as shown: 6.92046E+12, 6.95074E+012. No barcode looks like that.
bool IsShownAsNumber(std::string_view field) {
  if (field.empty() || !std::memchr(field.data(), '+', field.size())) return false;  // no exponent: the usual barcode
  const auto digits = [&](std::size_t& i) {
    const std::size_t from = i;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9') ++i;
    return i > from;
  };
  std::size_t i = 0;
  if (!digits(i)) return false;
  if (i < field.size() && field[i] == '.') {
    ++i;
    if (!digits(i)) return false;
  }
  if (i + 1 >= field.size() || (field[i] != 'E' && field[i] != 'e') || field[i + 1] != '+') return false;
  i += 2;
  return digits(i) && i == field.size();
}

// Writes the text of a record's values (joined by TAB) into exactly `room`
// bytes: each value with its column's title and LF. Past the text's own end
// it would go on with the title of an empty last value, which `room` (the
// text's length) cuts off.
void PutTabText(std::string_view values, const BarcodeList& list, std::uint8_t* out, std::size_t room) {
  std::size_t written = 0;
  const auto put = [&](const char* bytes, std::size_t n) {
    n = std::min(n, room - written);
    std::memcpy(out + written, bytes, n);
    written += n;
  };
  put(list.titles[1].data(), list.titles[1].size());
  std::size_t column = 1, at = 0;
  while (written < room) {
    const std::size_t end = Find(values, TAB, at, values.size());
    put(values.data() + at, end - at);
    put(&LF, 1);
    if (end == values.size()) break;
    if (++column <= MAX_TITLES) put(list.titles[column].data(), list.titles[column].size());
    at = end + 1;
  }
}

bool IsBlank(std::span<const std::string_view> fields) {
  return std::all_of(fields.begin(), fields.end(),
                     [](std::string_view field) { return field.find_first_not_of(' ') == std::string_view::npos; });
}

}  // namespace

bool ParseListSeparator(std::string_view name, ListSeparator& separator) {
  const std::string lower = AsciiLowerCase(name);
  if (lower == "tab") separator = ListSeparator::Tab;
  else if (lower == "comma") separator = ListSeparator::Comma;
  else if (lower == "semicolon") separator = ListSeparator::Semicolon;
  else return false;
  return true;
}

ListSyntax ChooseListSyntax(std::string_view gbk, const ListOptions& options) {
  const ListSyntax tab{TAB, options.literalQuotes ? ListQuoting::None : ListQuoting::Spreadsheet};
  switch (options.separator) {
    case ListSeparator::Tab: return tab;
    case ListSeparator::Comma: return {',', ListQuoting::Csv};
    case ListSeparator::Semicolon: return {';', ListQuoting::Csv};
    case ListSeparator::Auto: break;
  }
  if (!options.csv) return tab;
  // A .csv may hold what a spreadsheet saved with another separator: the
  // title line, outside quotes, tells which. A TAB is never part of a title;
  // between commas and semicolons the more frequent wins.
  bool quoted = false;
  std::size_t tabs = 0, commas = 0, semicolons = 0;
  for (const char c : gbk) {
    if (c == QUOTE) quoted = !quoted;
    if (quoted) continue;
    if (c == LF || c == CR) break;
    tabs += c == TAB;
    commas += c == ',';
    semicolons += c == ';';
  }
  if (tabs) return tab;
  return {semicolons > commas ? ';' : ',', ListQuoting::Csv};
}

ListTokenizer::ListTokenizer(std::string_view bytes, ListSyntax syntax)
    : bytes_(bytes), syntax_(syntax), hasCr_(std::memchr(bytes.data(), CR, bytes.size()) != nullptr) {}

// The next CR or LF.
std::size_t ListTokenizer::LineEnd(std::size_t from) const {
  const std::size_t lf = Find(bytes_, LF, from, bytes_.size());
  return hasCr_ ? Find(bytes_, CR, from, lf) : lf;
}

void ListTokenizer::Undouble(std::size_t from, std::size_t to) {
  while (from < to) {
    const std::size_t quote = Find(bytes_, QUOTE, from, to);
    scratch_.append(bytes_.substr(from, quote - from));
    if (quote == to) break;
    scratch_ += QUOTE;
    from = quote + 2;  // the second quote of the pair is left out
  }
}

// Where a spreadsheet-quoted field opened at `open` closes. The answer for
// every quote is worked out once, backwards, when the first field is met,
// so that a file of quotes that never close is still read in linear time.
bool ListTokenizer::SpreadsheetClose(std::size_t open, std::size_t& close) {
  const std::size_t n = bytes_.size();
  if (!quotesMapped_) {
    quotesMapped_ = true;
    for (std::size_t at = open; (at = Find(bytes_, QUOTE, at, n)) < n; ++at)
      quotes_.push_back(static_cast<std::uint32_t>(at));
    closes_.assign(quotes_.size(), -1);
    for (std::size_t k = quotes_.size(); k-- > 0;) {
      const std::size_t q = quotes_[k];
      const char next = q + 1 < n ? bytes_[q + 1] : LF;
      if (next == QUOTE) closes_[k] = k + 2 < quotes_.size() ? closes_[k + 2] : -1;  // a doubled quote: go on
      else if (next == syntax_.separator || next == LF || next == CR) closes_[k] = static_cast<std::int32_t>(q);
    }
  }
  while (quotes_[quoteCursor_] < open) ++quoteCursor_;
  const std::size_t first = quoteCursor_ + 1;  // the first quote inside the field
  if (first >= quotes_.size() || closes_[first] < 0) return false;
  close = static_cast<std::size_t>(closes_[first]);
  return true;
}

ListTokenizer::Result ListTokenizer::Next(std::vector<std::string_view>& fields) {
  const std::size_t n = bytes_.size();
  if (at_ >= n) return Result::End;
  fields.clear();
  pieces_.clear();
  scratch_.clear();
  const char separator = syntax_.separator;
  const auto fieldEnd = [&](std::size_t from, std::size_t eol) { return Find(bytes_, separator, from, eol); };
  // A decoded value's view is taken once the line is read, when scratch_
  // no longer moves: until then it is a place in `fields` and a span.
  const auto decoded = [&](std::size_t from) {
    pieces_.push_back({static_cast<std::uint32_t>(fields.size()), static_cast<std::uint32_t>(from),
                       static_cast<std::uint32_t>(scratch_.size() - from)});
    fields.emplace_back();
  };
  std::size_t i = at_, eol = LineEnd(i);
  for (;;) {
    const bool quoted = syntax_.quoting != ListQuoting::None && i < n && bytes_[i] == QUOTE;
    std::size_t close = 0;
    if (quoted && syntax_.quoting == ListQuoting::Spreadsheet && SpreadsheetClose(i, close)) {
      const std::size_t from = scratch_.size();
      Undouble(i + 1, close);
      decoded(from);
      i = close + 1;  // the separator or the line end
      if (i > eol) eol = LineEnd(i);
    } else if (quoted && syntax_.quoting == ListQuoting::Csv) {
      const std::size_t from = scratch_.size();
      std::size_t q = i + 1;
      for (;;) {
        const std::size_t quote = Find(bytes_, QUOTE, q, n);
        if (quote == n) {
          unclosedAt_ = i;
          return Result::Unclosed;
        }
        if (quote + 1 < n && bytes_[quote + 1] == QUOTE) {
          scratch_.append(bytes_.substr(q, quote + 1 - q));
          q = quote + 2;
          continue;
        }
        scratch_.append(bytes_.substr(q, quote - q));
        i = quote + 1;
        break;
      }
      if (i > eol) eol = LineEnd(i);
      const std::size_t end = fieldEnd(i, eol);  // after the closing quote the bytes count as they are
      scratch_.append(bytes_.substr(i, end - i));
      decoded(from);
      i = end;
    } else {
      const std::size_t end = fieldEnd(i, eol);
      fields.push_back(bytes_.substr(i, end - i));
      i = end;
    }
    if (i < eol && bytes_[i] == separator) {
      ++i;
      continue;
    }
    break;
  }
  at_ = eol >= n ? n : eol + (bytes_[eol] == CR && eol + 1 < n && bytes_[eol + 1] == LF ? 2 : 1);
  // A raw field of a TAB list ends before any TAB, CR or LF.
  shaped_ = separator == TAB && pieces_.empty();
  for (const Piece& piece : pieces_) fields[piece.field] = std::string_view(scratch_).substr(piece.at, piece.size);
  return Result::Line;
}

ListBuilder::ListBuilder(BarcodeList& list, bool check13, std::shared_ptr<const std::string> source)
    : list_(list), check13_(check13) {
  list_ = BarcodeList{};
  list_.source = std::move(source);
  list_.records.reserve(LIST_CAPACITY);
}

void ListBuilder::AppendShaped(std::string_view value, std::string& out) {
  if (!std::memchr(value.data(), TAB, value.size()) && !std::memchr(value.data(), CR, value.size())) {
    out.append(value);
    return;
  }
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == TAB) out += ' ';  // the scanner has no TAB; a spreadsheet cell shows it as a gap
    else if (c != CR) out += c;
    else if (i + 1 == value.size() || value[i + 1] != LF) out += LF;
  }
}

// The first field is dropped when there is more than one; each further
// field gives a title; the last only when it is not empty.
void ListBuilder::Title(std::span<const std::string_view> fields, std::size_t line) {
  std::size_t column = 1;
  for (std::size_t i = fields.size() > 1 ? 1 : 0; i < fields.size(); ++i, ++column) {
    if (i + 1 == fields.size() && fields[i].empty()) break;
    if (column > MAX_TITLES) break;  // titles past the table are dropped; their columns show bare values
    std::string& title = list_.titles[column];
    title.clear();
    AppendShaped(fields[i], title);
    title += ':';
  }
  for (std::size_t j = 1; j <= MAX_TITLES; ++j)
    list_.titleBytes[j] = list_.titleBytes[j - 1] + static_cast<std::uint32_t>(list_.titles[j].size());
  ListRecord record;
  record.barcode.fill(BARCODE_FILL);  // entry 0 belongs to the title line and is not used
  record.line = static_cast<std::uint32_t>(line);
  list_.records.push_back(record);
  list_.lineCount = 1;
  list_.lastLine = line;
}

bool ListBuilder::Line(std::span<const std::string_view> fields, std::string& message, bool shaped,
                       std::size_t numbered) {
  const std::size_t line = numbered ? numbered : list_.lastLine + 1;
  if (IsBlank(fields)) {
    list_.lastLine = line;
    ++list_.blankLines;
    return true;
  }
  const bool separated = fields.size() > 1;
  std::string_view barcode = separated ? fields[0] : std::string_view();
  if (IsShownAsNumber(barcode)) {
    message = FillInMessage(MSG_BARCODE_AS_NUMBER, {static_cast<long long>(line), barcode});
    return false;
  }
  std::string shapedBarcode;
  if (!shaped && std::any_of(barcode.begin(), barcode.end(), [](char c) { return c == TAB || c == CR; })) {
    AppendShaped(barcode, shapedBarcode);
    barcode = shapedBarcode;
  }
  const std::size_t p = barcode.size();
  if (p > BARCODE_FIELD_SIZE) {
    message = FillInMessage(MSG_BARCODE_TOO_LONG, static_cast<long long>(line));
    return false;
  }
  if (check13_ && p < BARCODE_FIELD_SIZE) {
    message = FillInMessage(MSG_BARCODE_TOO_SHORT, static_cast<long long>(line));
    return false;
  }
  if (separated && p == 0) {
    // No barcode: the line is skipped and, unless its source numbers it,
    // takes no number.
    if (numbered) list_.lastLine = line;
    return true;
  }
  list_.lastLine = line;
  ++list_.lineCount;
  if (list_.records.size() >= LIST_CAPACITY) return true;
  ListRecord record;
  record.barcode.fill(BARCODE_FILL);
  if (p == BARCODE_FIELD_SIZE) std::memcpy(record.barcode.data(), barcode.data(), BARCODE_FIELD_SIZE);  // inlined
  else if (p) std::memcpy(record.barcode.data(), barcode.data(), p);
  record.line = static_cast<std::uint32_t>(line);
  // The last field only counts when it is not empty, so a trailing
  // separator adds nothing.
  std::size_t first = separated ? 1 : 0, end = fields.size();
  if (end > first && fields[end - 1].empty()) --end;
  const std::size_t count = end - first;
  std::string_view own;
  if (shaped && list_.source) {
    // A plain line's values are its bytes after the barcode: nothing is copied.
    record.values = ListRecord::Values::InSource;
    const char* from = count ? fields[first].data() : list_.source->data();
    own = std::string_view(
        from, count ? static_cast<std::size_t>(fields[end - 1].data() + fields[end - 1].size() - from) : 0);
    record.valuesAt = static_cast<std::uint32_t>(from - list_.source->data());
  } else {
    std::string& values = list_.values;
    record.values = ListRecord::Values::Decoded;
    record.valuesAt = static_cast<std::uint32_t>(values.size());
    for (std::size_t i = first; i < end; ++i) {
      if (i > first) values += TAB;
      if (shaped) values += fields[i];
      else AppendShaped(fields[i], values);
    }
    own = std::string_view(values).substr(record.valuesAt);
  }
  record.valuesSize = static_cast<std::uint32_t>(own.size());
  // n values give n titles, the values and n LFs.
  const std::size_t total = count ? list_.titleBytes[std::min(count, MAX_TITLES)] + record.valuesSize + 1 : 0;
  if (total <= MAX_TEXT_LENGTH) {
    record.textLength = static_cast<std::uint8_t>(total);
  } else {
    std::uint8_t head[MAX_TEXT_LENGTH + 1];
    PutTabText(own, list_, head, sizeof head);
    record.textLength = static_cast<std::uint8_t>(KeptLength(reinterpret_cast<const char*>(head), total));
    if (list_.textsCut++ == 0) list_.firstCutLine = line;
  }
  list_.records.push_back(record);
  return true;
}

bool ListBuilder::Finish(std::string& message) {
  if (list_.RecordCount() > 0) return true;
  message = MSG_EMPTY_LIST;  // clearing a scanner is the erase job's
  return false;
}

void BarcodeList::WriteText(std::size_t k, std::uint8_t* out) const {
  const ListRecord& r = records[k];
  const std::string_view from = r.values == ListRecord::Values::InSource ? std::string_view(*source) : values;
  const std::string_view own = from.substr(r.valuesAt, r.valuesSize);
  if (r.values == ListRecord::Values::WholeText) std::memcpy(out, own.data(), r.textLength);
  else PutTabText(own, *this, out, r.textLength);
}

std::string BarcodeList::Text(std::size_t k) const {
  std::string text(records[k].textLength, '\0');
  WriteText(k, reinterpret_cast<std::uint8_t*>(text.data()));
  return text;
}

void BarcodeList::AddWholeText(std::string_view barcode, std::string_view text, std::size_t line) {
  if (records.empty()) {
    ListRecord title;
    title.barcode.fill(BARCODE_FILL);
    records.push_back(title);
    lineCount = 1;
    lastLine = 1;
  }
  ListRecord record;
  record.barcode = MakeBarcodeField(barcode);
  record.values = ListRecord::Values::WholeText;
  record.line = static_cast<std::uint32_t>(line ? line : lastLine + 1);
  record.valuesAt = static_cast<std::uint32_t>(values.size());
  record.textLength = static_cast<std::uint8_t>(KeptLength(text.data(), text.size()));
  record.valuesSize = record.textLength;
  values.append(text.substr(0, record.textLength));
  records.push_back(record);
  lastLine = record.line;
  ++lineCount;
}

bool ParseBarcodeList(std::string file, const ListOptions& options, BarcodeList& list, std::string& message) {
  auto source = std::make_shared<const std::string>(std::move(file));
  const std::string_view bytes = *source;
  ListBuilder builder(list, options.check13, std::move(source));
  if (bytes.empty()) {
    message = MSG_EMPTY_FILE;
    return false;
  }
  ListTokenizer tokenizer(bytes, ChooseListSyntax(bytes, options));
  std::vector<std::string_view> fields;
  for (bool title = true;; title = false) {
    switch (tokenizer.Next(fields)) {
      case ListTokenizer::Result::End: return builder.Finish(message);
      case ListTokenizer::Result::Unclosed:
        message = FillInMessage(MSG_BAD_CSV, LineOfOffset(bytes, tokenizer.UnclosedAt()));
        return false;
      case ListTokenizer::Result::Line: break;
    }
    if (title) builder.Title(fields);
    else if (!builder.Line(fields, message, tokenizer.Shaped())) return false;
  }
}

bool ReadBarcodeList(const std::string& fileName, const ListOptions& options, BarcodeList& list, const char*& readAs,
                     std::string& message) {
  readAs = nullptr;
  std::string bytes;
  // A list in UTF-16 takes up to twice the bytes of its GBK form, which is
  // what the size limit is about; a workbook is compressed and may hold
  // more than its cells.
  switch (ReadListFile(fileName, bytes, MAX_WORKBOOK_FILE_SIZE)) {
    case ListFileStatus::CannotOpen: message = MSG_CANNOT_OPEN; return false;
    case ListFileStatus::TooLarge: message = MSG_FILE_TOO_LARGE; return false;
    case ListFileStatus::Read: break;
  }
  if (IsWorkbookFile(bytes)) return ReadWorkbookList(bytes, options, list, message);
  if (bytes.size() > 2 * MAX_LIST_FILE_SIZE + 2) {
    message = MSG_FILE_TOO_LARGE;
    return false;
  }
  std::string gbk;
  if (!ListToGbk(bytes, options.encoding, gbk, readAs, message)) return false;
  if (readAs) bytes = std::move(gbk);
  if (bytes.size() > MAX_LIST_FILE_SIZE) {
    message = MSG_FILE_TOO_LARGE;
    return false;
  }
  return ParseBarcodeList(std::move(bytes), options, list, message);
}

bool IsCsvFileName(std::string_view fileName) { return AsciiLowerCase(fileName).ends_with(".csv"); }

namespace {

bool HasGbkLeadByte(const ListRecord& record) {
  return std::any_of(record.barcode.begin(), record.barcode.end(), IsGbkLead);
}

}  // namespace

std::vector<std::uint32_t> SortedRecordNumbers(const BarcodeList& list) {
  // Only stored records take part; a list longer than the tables is refused
  // by its record count before it gets here.
  const std::size_t n = list.records.empty() ? 0 : std::min(list.RecordCount(), list.records.size() - 1);
  std::vector<std::uint32_t> order(n);
  const auto first = list.records.begin() + 1, last = first + static_cast<long>(n);
  if (std::any_of(first, last, HasGbkLeadByte)) {
    std::iota(order.begin(), order.end(), 1u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return CompareBarcodeFields(list.records[a].barcode, list.records[b].barcode) < 0;
    });
    return order;
  }
  // Without GBK characters the order is that of the bytes: a radix sort,
  // one stable pass per byte from the last, with the record number beside
  // each field, so equal barcodes stay in record order. A byte that is the
  // same in every field (the fill, a shared prefix) takes no pass.
  struct Key {
    BarcodeField field;
    std::uint32_t record;
  };
  std::vector<Key> keys(n), moved(n);
  std::vector<std::array<std::uint32_t, 256>> counts(BARCODE_FIELD_SIZE);
  for (std::uint32_t k = 1; k <= n; ++k) {
    keys[k - 1] = {list.records[k].barcode, k};
    for (std::size_t b = 0; b < BARCODE_FIELD_SIZE; ++b) ++counts[b][list.records[k].barcode[b]];
  }
  for (std::size_t b = BARCODE_FIELD_SIZE; b-- > 0;) {
    std::array<std::uint32_t, 256>& count = counts[b];
    if (n == 0 || count[keys[0].field[b]] == n) continue;
    std::uint32_t at = 0;
    for (std::uint32_t& c : count) at += std::exchange(c, at);
    for (const Key& key : keys) moved[count[key.field[b]]++] = key;
    keys.swap(moved);
  }
  for (std::size_t i = 0; i < n; ++i) order[i] = keys[i].record;
  return order;
}

bool FindDuplicateBarcode(const BarcodeList& list, const std::vector<std::uint32_t>& order, DuplicatePair& pair) {
  // The pairwise search stops at the smallest i that has an equal barcode
  // after it, and there at the smallest such j. In a stable sort equal
  // barcodes stand together in record order, so each run's first two members
  // are its candidate, and the run whose first member is smallest wins.
  const auto same = [&](std::size_t at) {
    return list.records[order[at]].barcode == list.records[order[at + 1]].barcode;
  };
  std::size_t bestI = 0, bestJ = 0;
  for (std::size_t at = 0; at + 1 < order.size(); ++at) {
    if (!same(at)) continue;
    if (bestI == 0 || order[at] < bestI) {
      bestI = order[at];
      bestJ = order[at + 1];
    }
    while (at + 1 < order.size() && same(at)) ++at;
  }
  if (bestI == 0) return false;
  pair.firstLine = list.records[bestI].line;
  pair.secondLine = list.records[bestJ].line;
  return true;
}

bool FindDuplicateBarcode(const BarcodeList& list, DuplicatePair& pair) {
  return FindDuplicateBarcode(list, SortedRecordNumbers(list), pair);
}

void SortRecords(BarcodeList& list) {
  const std::vector<std::uint32_t> order = SortedRecordNumbers(list);
  std::vector<ListRecord> records(list.records.size());
  records[0] = list.records[0];
  for (std::size_t k = 0; k < order.size(); ++k) records[k + 1] = list.records[order[k]];
  list.records = std::move(records);
}
