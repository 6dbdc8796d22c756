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
constexpr char COMMA = ',';
constexpr char QUOTE = '"';

// Where text goes: up to `room` bytes at `out`; `total` counts every byte
// offered, so a sink with no room measures.
struct Sink {
  std::uint8_t* out;
  std::size_t room;
  std::size_t total = 0;
  void Put(std::string_view piece) {
    if (total < room) std::memcpy(out + total, piece.data(), std::min(piece.size(), room - total));
    total += piece.size();
  }
  void Put(char c) { Put(std::string_view(&c, 1)); }
};

// One field of a line: its raw bytes, and whether they begin with a quote
// (comma-separated lists only), so that writing them takes the quoting off.
struct Field {
  std::string_view raw;
  bool quoted = false;
};

// Writes a field's value: a quoted field without its quotes, a doubled quote
// as one; after the closing quote the bytes count as they are. A CR before
// an LF inside quotes is left out, as a line end is everywhere else.
void PutValue(const Field& field, Sink& sink) {
  if (!field.quoted) {
    sink.Put(field.raw);
    return;
  }
  const std::string_view raw = field.raw;
  std::size_t i = 1, from = 1;
  for (; i < raw.size(); ++i) {
    if (raw[i] == CR && i + 1 < raw.size() && raw[i + 1] == LF) {
      sink.Put(raw.substr(from, i - from));
      from = i + 1;
    } else if (raw[i] == QUOTE) {
      sink.Put(raw.substr(from, i - from));
      if (i + 1 < raw.size() && raw[i + 1] == QUOTE) {
        from = ++i;  // the second quote of the pair starts the next piece
      } else {
        sink.Put(raw.substr(i + 1));  // the closing quote; the rest as it is
        return;
      }
    }
  }
  sink.Put(raw.substr(from));
}

std::size_t ValueLength(const Field& field) {
  Sink measure{nullptr, 0};
  PutValue(field, measure);
  return measure.total;
}

// The end of the comma-separated field that starts at `at`: the comma or
// the end of the span. Commas and line ends inside quotes belong to it.
std::size_t CsvFieldEnd(std::string_view span, std::size_t at) {
  std::size_t i = at;
  if (i < span.size() && span[i] == QUOTE) {
    for (++i; i < span.size(); ++i) {
      if (span[i] != QUOTE) continue;
      if (i + 1 < span.size() && span[i + 1] == QUOTE) ++i;
      else break;
    }
  }
  const std::size_t comma = span.find(COMMA, std::min(i, span.size()));
  return comma == std::string_view::npos ? span.size() : comma;
}

// The fields of a span, one after the other.
class FieldCursor {
 public:
  FieldCursor(std::string_view span, ListSyntax syntax) : span_(span), syntax_(syntax) {}
  bool Next(Field& field) {
    if (done_) return false;
    std::size_t end;
    if (syntax_ == ListSyntax::Csv) {
      end = CsvFieldEnd(span_, at_);
    } else {
      end = span_.find(TAB, at_);
      if (end == std::string_view::npos) end = span_.size();
    }
    field.raw = span_.substr(at_, end - at_);
    field.quoted = syntax_ == ListSyntax::Csv && !field.raw.empty() && field.raw[0] == QUOTE;
    done_ = end == span_.size();
    at_ = end + 1;
    return true;
  }
  // Where the next field starts.
  std::size_t Position() const { return at_; }

 private:
  std::string_view span_;
  ListSyntax syntax_;
  std::size_t at_ = 0;
  bool done_ = false;
};

bool IsGbkLead(std::uint8_t c) { return c >= 0x81 && c <= 0xFE; }
bool IsGbkTrail(std::uint8_t c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// The bytes of a text of `total` bytes that the image keeps: at most 200,
// ending after a whole character. `text` holds at least min(total, 201).
std::size_t KeptLength(const std::uint8_t* text, std::size_t total) {
  if (total <= MAX_TEXT_LENGTH) return total;
  std::size_t i = 0;
  while (i < MAX_TEXT_LENGTH) {
    const bool pair = IsGbkLead(text[i]) && IsGbkTrail(text[i + 1]);
    if (pair && i + 2 > MAX_TEXT_LENGTH) break;
    i += pair ? 2 : 1;
  }
  return i;
}

// Writes the text of the fields in `rest`: for each value its column's title,
// the value and LF. The last field only counts when it is not empty, so a
// trailing separator adds nothing and an empty value between two gives its
// title and LF.
void PutText(std::string_view rest, const BarcodeList& list, Sink& sink) {
  if (list.syntax == ListSyntax::WholeText) {
    sink.Put(rest);
    return;
  }
  FieldCursor cursor(rest, list.syntax);
  Field field;
  std::size_t column = 1;
  while (cursor.Next(field)) {
    const bool last = cursor.Position() > rest.size();
    if (last && ValueLength(field) == 0) break;
    if (column <= MAX_TITLES) sink.Put(list.titles[column]);
    PutValue(field, sink);
    sink.Put(LF);
    ++column;
  }
}

// PutText for a tab-separated list, into exactly `room` bytes: the fields
// in turn with their titles. Past the text's own end it would go on with the
// title of an empty last field, which `room` (the text's length) cuts off.
void PutTabText(std::string_view rest, const BarcodeList& list, std::uint8_t* out, std::size_t room) {
  std::size_t written = 0;
  const auto put = [&](const char* bytes, std::size_t n) {
    n = std::min(n, room - written);
    std::memcpy(out + written, bytes, n);
    written += n;
  };
  put(list.titles[1].data(), list.titles[1].size());
  std::size_t column = 1, at = 0;
  while (written < room) {
    const void* tab = std::memchr(rest.data() + at, TAB, rest.size() - at);
    const std::size_t end = tab ? static_cast<std::size_t>(static_cast<const char*>(tab) - rest.data()) : rest.size();
    put(rest.data() + at, end - at);
    put(&LF, 1);
    if (!tab) break;
    if (++column <= MAX_TITLES) put(list.titles[column].data(), list.titles[column].size());
    at = end + 1;
  }
}

// The length of a tab-separated text without writing it: n fields give n
// titles, the values and n LFs, which is the bytes of `rest` (whose n - 1
// TABs become LFs), the titles and one LF; an empty last field gives nothing.
std::size_t TabTextLength(std::string_view rest, const BarcodeList& list) {
  const std::size_t fields = 1 + static_cast<std::size_t>(std::count(rest.begin(), rest.end(), TAB));
  const auto titleBytes = [&](std::size_t columns) { return list.titleBytes[std::min(columns, MAX_TITLES)]; };
  if (rest.empty() || rest.back() == TAB) return titleBytes(fields - 1) + rest.size();
  return titleBytes(fields) + rest.size() + 1;
}

// The title line: the first field is dropped when there is more than one;
// each further field gives a title; the last only when it is not empty.
void ReadTitleLine(std::string_view line, BarcodeList& list) {
  FieldCursor cursor(line, list.syntax);
  std::vector<Field> fields;
  Field field;
  while (cursor.Next(field)) fields.push_back(field);
  std::size_t column = 1;
  for (std::size_t i = fields.size() > 1 ? 1 : 0; i < fields.size(); ++i, ++column) {
    const bool last = i + 1 == fields.size();
    if (last && ValueLength(fields[i]) == 0) break;
    if (column > MAX_TITLES) break;  // titles past the table are dropped; their columns show bare values
    std::string& title = list.titles[column];
    const std::size_t n = ValueLength(fields[i]);
    title.resize(n);
    Sink sink{reinterpret_cast<std::uint8_t*>(title.data()), n};
    PutValue(fields[i], sink);
    title += ':';
  }
  for (std::size_t j = 1; j <= MAX_TITLES; ++j)
    list.titleBytes[j] = list.titleBytes[j - 1] + static_cast<std::uint32_t>(list.titles[j].size());
}

long long LineOfOffset(std::string_view bytes, std::size_t offset) {
  return 1 + std::count(bytes.begin(), bytes.begin() + static_cast<long>(offset), LF);
}

class Scanner {
 public:
  Scanner(const BarcodeList& list) : bytes_(list.Bytes()), syntax_(list.syntax) {}

  // The next line (for CSV: record, whose quoted fields may hold line ends)
  // without its line end; false at the end of the file, or with `badQuote`
  // set when a quote never closes.
  bool NextLine(std::size_t& begin, std::size_t& end, bool& badQuote) {
    if (at_ >= bytes_.size()) return false;
    begin = at_;
    std::size_t lf;
    if (syntax_ == ListSyntax::Csv) {
      lf = CsvLineEnd(begin, badQuote);
      if (badQuote) return true;
    } else {
      const void* found = std::memchr(bytes_.data() + begin, LF, bytes_.size() - begin);
      lf = found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes_.data()) : bytes_.size();
    }
    end = lf;
    at_ = lf < bytes_.size() ? lf + 1 : bytes_.size();
    // Text mode turns CR LF into LF; a CR elsewhere is an ordinary byte.
    if (lf < bytes_.size() && end > begin && bytes_[end - 1] == CR) --end;
    return true;
  }

  std::size_t QuoteAt() const { return quoteAt_; }

 private:
  std::size_t CsvLineEnd(std::size_t at, bool& badQuote) {
    bool fieldStart = true;
    for (std::size_t i = at; i < bytes_.size(); ++i) {
      const char c = bytes_[i];
      if (c == LF) return i;
      if (c == COMMA) {
        fieldStart = true;
        continue;
      }
      if (c == QUOTE && fieldStart) {
        quoteAt_ = i;
        for (++i; i < bytes_.size(); ++i) {
          if (bytes_[i] != QUOTE) continue;
          if (i + 1 < bytes_.size() && bytes_[i + 1] == QUOTE) ++i;
          else break;
        }
        if (i >= bytes_.size()) {
          badQuote = true;
          return bytes_.size();
        }
      }
      fieldStart = false;
    }
    return bytes_.size();
  }

  std::string_view bytes_;
  ListSyntax syntax_;
  std::size_t at_ = 0;
  std::size_t quoteAt_ = 0;
};

// Returns false with the message when the line breaks a rule.
bool ReadDataLine(std::size_t begin, std::size_t end, bool check13, BarcodeList& list, std::string& message) {
  const std::string_view line = list.Bytes().substr(begin, end - begin);
  const std::size_t k = list.lineCount;  // the index this line takes
  FieldCursor cursor(line, list.syntax);
  Field first;
  cursor.Next(first);
  const bool separated = cursor.Position() <= line.size();
  const std::size_t p = ValueLength(first);  // the barcode's bytes, when separated
  if (separated && p > BARCODE_FIELD_SIZE) {
    message = FillInMessage(MSG_BARCODE_TOO_LONG, static_cast<long long>(k + 1));
    return false;
  }
  if (check13 && (!separated || p < BARCODE_FIELD_SIZE)) {
    message = FillInMessage(MSG_BARCODE_TOO_SHORT, static_cast<long long>(k + 1));
    return false;
  }
  if (separated && p == 0) return true;  // no barcode: the line is skipped and takes no index
  if (k < LIST_CAPACITY) {
    ListRecord record;
    record.barcode.fill(BARCODE_FILL);
    if (separated) {
      Sink sink{record.barcode.data(), BARCODE_FIELD_SIZE};
      PutValue(first, sink);
    }
    record.restBegin = static_cast<std::uint32_t>(begin + (separated ? cursor.Position() : 0));
    record.restEnd = static_cast<std::uint32_t>(end);
    const std::string_view rest = list.Bytes().substr(record.restBegin, record.restEnd - record.restBegin);
    std::size_t total = list.syntax == ListSyntax::Tab ? TabTextLength(rest, list) : MAX_TEXT_LENGTH + 1;
    if (total <= MAX_TEXT_LENGTH) {
      record.textLength = static_cast<std::uint8_t>(total);
    } else {
      std::uint8_t text[MAX_TEXT_LENGTH + 1];
      Sink sink{text, sizeof text};
      PutText(rest, list, sink);
      total = sink.total;
      record.textLength = static_cast<std::uint8_t>(KeptLength(text, total));
    }
    if (total > MAX_TEXT_LENGTH && list.textsCut++ == 0) list.firstCutLine = k + 1;
    list.records.push_back(record);
  }
  ++list.lineCount;
  return true;
}

void AddTitleRecord(BarcodeList& list) {
  ListRecord title;
  title.barcode.fill(BARCODE_FILL);  // entry 0 belongs to the title line and is not used
  list.records.push_back(title);
  list.lineCount = 1;
}

bool Parse(BarcodeList& list, bool check13, std::string& message) {
  if (list.Bytes().empty()) {
    message = MSG_EMPTY_FILE;
    return false;
  }
  list.records.reserve(LIST_CAPACITY);
  Scanner scanner(list);
  std::size_t begin = 0, end = 0;
  bool badQuote = false;
  while (scanner.NextLine(begin, end, badQuote)) {
    if (badQuote) {
      message = FillInMessage(MSG_BAD_CSV, LineOfOffset(list.Bytes(), scanner.QuoteAt()));
      return false;
    }
    if (list.lineCount == 0) {
      ReadTitleLine(list.Bytes().substr(begin, end - begin), list);
      AddTitleRecord(list);
    } else if (!ReadDataLine(begin, end, check13, list, message)) {
      return false;
    }
  }
  return true;
}

}  // namespace

void BarcodeList::WriteText(std::size_t k, std::uint8_t* out) const {
  const ListRecord& r = records[k];
  const std::string_view rest = Bytes().substr(r.restBegin, r.restEnd - r.restBegin);
  if (syntax == ListSyntax::Tab) {
    PutTabText(rest, *this, out, r.textLength);
    return;
  }
  Sink sink{out, r.textLength};
  PutText(rest, *this, sink);
}

std::string BarcodeList::Text(std::size_t k) const {
  std::string text(records[k].textLength, '\0');
  WriteText(k, reinterpret_cast<std::uint8_t*>(text.data()));
  return text;
}

void BarcodeList::AddWholeText(std::string_view barcode, std::string_view text) {
  syntax = ListSyntax::WholeText;
  if (records.empty()) AddTitleRecord(*this);
  if (!storage || storage.use_count() > 1) storage = std::make_shared<std::string>(Bytes());
  ListRecord record;
  record.barcode = MakeBarcodeField(barcode);
  record.restBegin = static_cast<std::uint32_t>(storage->size());
  *storage += text;
  record.restEnd = static_cast<std::uint32_t>(storage->size());
  std::string head(text.substr(0, MAX_TEXT_LENGTH + 1));
  record.textLength = static_cast<std::uint8_t>(
      KeptLength(reinterpret_cast<const std::uint8_t*>(head.data()), text.size()));
  records.push_back(record);
  ++lineCount;
}

bool ParseBarcodeList(std::string bytes, const ListOptions& options, BarcodeList& list, std::string& message) {
  list = BarcodeList{};
  list.syntax = options.syntax;
  list.storage = std::make_shared<std::string>(std::move(bytes));
  return Parse(list, options.check13, message);
}

bool ParseBarcodeList(std::string_view bytes, bool check13, BarcodeList& list, std::string& message) {
  ListOptions options;
  options.check13 = check13;
  return ParseBarcodeList(std::string(bytes), options, list, message);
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
  pair.firstLine = list.LineOf(bestI);
  pair.secondLine = list.LineOf(bestJ);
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
