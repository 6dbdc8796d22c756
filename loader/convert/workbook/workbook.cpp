/*
 * Reads one sheet of a zipped spreadsheet, Office Open XML or OpenDocument, and pushes its rows as
 * text cells to a RowSink. ReadWorkbook picks the format and calls ReadXlsx or ReadOds, which run
 * the parts through ParsePart into XML handlers. Parts that cells refer to, such as styles and
 * shared strings, are parsed before the rows, since a cell is turned into text as soon as it ends.
 * Both formats share RowBuilder and PutNumber, so cell limits and the treatment of column A are
 * the same in each.
 */
#include "loader/convert/workbook/workbook.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "loader/convert/workbook/xml_reader.h"
#include "loader/convert/workbook/zip_archive.h"

namespace workbook {

namespace {

// Rows past the most any spreadsheet program has (16,777,216) are not read.
constexpr std::uint32_t MAX_ROW = 1u << 24;
// The small parts (relations, the list of sheets, styles, the manifest).
constexpr std::size_t MAX_SMALL_PART = 4u << 20;
constexpr char COMPOUND_FILE[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr char ODS_MIME[] = "application/vnd.oasis.opendocument.spreadsheet";

// Encrypted and oversized archives keep a status of their own; every other failure of the archive
// counts as Corrupt.
BookStatus FromZip(ZipStatus status) {
  switch (status) {
    case ZipStatus::Ok: return BookStatus::Ok;
    case ZipStatus::Encrypted: return BookStatus::Protected;
    case ZipStatus::TooLarge: return BookStatus::TooLarge;
    default: return BookStatus::Corrupt;
  }
}

// A part's bytes for the XML reader, inflated as it asks.
class PartSource : public ByteSource {
 public:
  explicit PartSource(ZipPartReader& reader) : reader_(reader) {}
  std::size_t Read(char* out, std::size_t room) override {
    const std::size_t got = reader_.Read(out, room);
    // Zero bytes mean the end of the part or an error, and only the reader's status tells which;
    // without `failed` a broken part would look like one that simply ended.
    if (got == 0 && reader_.Status() != ZipStatus::Ok) failed = true;
    return got;
  }

 private:
  ZipPartReader& reader_;
};

// Parses one part with `handler`. A part that is missing is Corrupt, as is
// one the handler stopped for a reason of its own (which it keeps).
BookStatus ParsePart(const ZipArchive& archive, std::string_view name, XmlHandler& handler) {
  const ZipEntry* entry = archive.Find(name);
  if (!entry) return BookStatus::Corrupt;
  ZipPartReader reader;
  if (reader.Start(archive, *entry) != ZipStatus::Ok) return FromZip(reader.Status());
  PartSource source(reader);
  switch (ParseXml(source, handler)) {
    case XmlStatus::Done: return BookStatus::Ok;
    // A stop can be wanted or a failure. The caller tells them apart by the flags of its handler,
    // such as tooLarge or sinkStopped.
    case XmlStatus::Stopped: return BookStatus::Stopped;
    // The XML reader knows only that its source failed; the reason is in the zip reader's status.
    case XmlStatus::SourceFailed: return FromZip(reader.Status());
    case XmlStatus::Malformed: break;
  }
  return BookStatus::Corrupt;
}

// A missing attribute and an empty one both give an empty view. The view points into the parser's
// attribute, so handlers copy what they keep past the call.
std::string_view Attribute(const XmlAttribute* attributes, std::size_t count, std::string_view name) {
  for (std::size_t i = 0; i < count; ++i)
    if (attributes[i].name == name) return attributes[i].value;
  return {};
}

// True only when the whole text is a decimal number that fits in 64 bits. Empty text leaves
// `value` as it was, which lets callers preset a default, but "12a" returns false with `value`
// already set to 12.
bool ParseUnsigned(std::string_view text, std::uint64_t& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && !text.empty();
}

// std::from_chars takes neither leading spaces nor a plus sign, so they are stripped first. It
// does take "inf" and "nan", which the isfinite test turns away.
bool ParseNumber(std::string_view text, double& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '+')) text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

// Appends to a cell's text, no further than MAX_CELL_BYTES and a few bytes
// (cut at a whole character at the end).
void AppendCapped(std::string& text, std::string_view more) {
  // The four bytes past the limit let CutToWholeCharacter see that the text ran over and whether
  // the byte at the limit continues a character.
  if (text.size() < MAX_CELL_BYTES + 4) text.append(more.substr(0, MAX_CELL_BYTES + 4 - text.size()));
}

// Steps back while the first byte to be cut is a UTF-8 continuation byte. If a three-byte
// character starts one byte before the limit, `end` moves back by one and the whole character
// goes.
void CutToWholeCharacter(std::string& text) {
  if (text.size() <= MAX_CELL_BYTES) return;
  std::size_t end = MAX_CELL_BYTES;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

// What a sheet's row hands on: trailing empty cells dropped, and nothing
// for a row with no text at all.
class RowBuilder {
 public:
  // Resets the builder for a new row; one SheetRow is reused for all rows, so its cells hold only
  // until the next Begin. `repeat` says how many equal rows, from `number` on, this one stands
  // for.
  void Begin(std::uint32_t number, std::uint32_t repeat) {
    row_.number = number;
    row_.repeat = repeat;
    row_.cells.clear();
    row_.barcodeNotWhole = false;
  }
  void Put(std::size_t column, std::string text) {
    // Empty text is not stored, so `cells` ends at the last column with text and an empty row has
    // no cells at all.
    if (column >= MAX_COLUMNS || text.empty()) return;
    CutToWholeCharacter(text);
    // Skipped columns become empty strings: putting column 3 into an empty row makes four cells,
    // the first three empty.
    if (row_.cells.size() <= column) row_.cells.resize(column + 1);
    row_.cells[column] = std::move(text);
  }
  void MarkNotWhole() { row_.barcodeNotWhole = true; }
  // False when the sink wants no more.
  bool End(RowSink& sink) {
    // The sink is not called for an empty row; it can still see the gap, as each row carries its
    // own number.
    if (row_.cells.empty()) return true;
    return sink.Row(row_);
  }

 private:
  SheetRow row_;
};

// A number in column A is the whole number it holds; elsewhere as `shown`
// makes it.
template <typename Shown>
void PutNumber(RowBuilder& row, std::size_t column, double value, Shown shown) {
  // Column A ignores the cell's style, so a barcode displayed as 6.90E+12 still comes out with all
  // its digits. `shown` is called for the other columns only.
  if (column == 0) {
    if (value == std::floor(value)) {
      // Below 1e18 the value fits a long long, and its 18 digits and sign fit the buffer. The cast
      // would overflow for much larger values, so those go through FixedDecimal.
      if (std::fabs(value) < 1e18) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(value)).ptr;
        row.Put(0, std::string(digits, end));
      } else {
        row.Put(0, FixedDecimal(value, 0));
      }
    } else {
      // A fraction in column A is kept as text and the row is flagged, leaving it to the sink what
      // to make of it.
      row.MarkNotWhole();
      row.Put(0, ShortestDecimal(value));
    }
    return;
  }
  row.Put(column, shown());
}

// ---- Office Open XML -------------------------------------------------------

// A relationship part: id -> target, and the targets by type.
class RelationsHandler : public XmlHandler {
 public:
  std::map<std::string, std::string, std::less<>> targets;
  std::map<std::string, std::string, std::less<>> byType;  // the last part of the type URI
  void Start(std::string_view name, const XmlAttribute* a, std::size_t n) override {
    if (name != "Relationship") return;
    const std::string_view target = Attribute(a, n, "Target"), type = Attribute(a, n, "Type");
    targets[std::string(Attribute(a, n, "Id"))] = std::string(target);
    // A type ending in "/relationships/styles" is filed under "styles"; without a slash, rfind
    // gives npos, npos + 1 is 0 and the whole type is the key. Of several relations with one type
    // the last wins, so sheets are looked up by id instead.
    byType[std::string(type.substr(type.rfind('/') + 1))] = std::string(target);
  }
  void End(std::string_view) override {}
  void Text(std::string_view) override {}
};

// A relationship's target as a part name: relative to the folder of the
// part that names it, or from the archive's root when it starts with "/".
std::string ResolveTarget(std::string_view folder, std::string_view target) {
  // Folder "xl/" with target "../xl/worksheets/sheet1.xml" joins to
  // "xl/../xl/worksheets/sheet1.xml" and resolves to "xl/worksheets/sheet1.xml". Part names in the
  // archive are matched in this form, without a leading slash.
  std::string path = target.starts_with('/') ? std::string(target.substr(1))
                                             : std::string(folder) + std::string(target);
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(at, slash - at);
    if (part == "..") {
      // A ".." at the root is ignored, so the result never starts above the archive.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : "/") + part;
  return out;
}

// Keeps the trailing slash, so a name can be appended directly: "xl/workbook.xml" gives "xl/", and
// a name without a folder gives an empty string.
std::string FolderOf(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

BookStatus ReadRelations(const ZipArchive& archive, std::string_view part, RelationsHandler& relations) {
  const std::string folder = FolderOf(part);
  // The relations of "xl/workbook.xml" are in "xl/_rels/workbook.xml.rels".
  const std::string name = folder + "_rels/" + std::string(part.substr(folder.size())) + ".rels";
  return ParsePart(archive, name, relations);
}

class WorkbookHandler : public XmlHandler {
 public:
  // `relation` is the id under which RelationsHandler::targets holds the sheet's part.
  struct Sheet {
    std::string name, relation;
    bool hidden;
  };
  std::vector<Sheet> sheets;
  bool from1904 = false;
  void Start(std::string_view name, const XmlAttribute* a, std::size_t n) override {
    if (name == "sheet") {
      const std::string_view state = Attribute(a, n, "state");
      sheets.push_back({std::string(Attribute(a, n, "name")), std::string(Attribute(a, n, "id")),
                        state == "hidden" || state == "veryHidden"});
    } else if (name == "workbookPr") {
      const std::string_view date1904 = Attribute(a, n, "date1904");
      from1904 = date1904 == "1" || date1904 == "true";
    }
  }
  void End(std::string_view) override {}
  void Text(std::string_view) override {}
};

// How a cell style shows a number.
enum class Shown : std::uint8_t { Shortest, Fixed, Date };
// `decimals` counts only when `shown` is Fixed.
struct NumberStyle {
  Shown shown = Shown::Shortest;
  int decimals = 0;
};

// A format code's first section, with quoted text, escapes and [...] taken out.
std::string FormatSkeleton(std::string_view code) {
  std::string out;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == ';') break;
    if (c == '"') {
      const std::size_t close = code.find('"', i + 1);
      // An unclosed quote or bracket swallows the rest of the code.
      i = close == std::string_view::npos ? code.size() : close;
    } else if (c == '[') {
      const std::size_t close = code.find(']', i + 1);
      i = close == std::string_view::npos ? code.size() : close;
    } else if (c == '\\' || c == '_' || c == '*') {
      // Each of these makes the next character a literal, a width or a filler, so that character
      // is skipped as well.
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

NumberStyle StyleOfCode(std::string_view code) {
  const std::string skeleton = FormatSkeleton(code);
  NumberStyle style;
  // Only a plain "0" or "0." followed by zeros counts as Fixed: "0.00" has four characters and so
  // two decimals. Codes with grouping or an exponent fall through.
  if (skeleton == "0" ||
      (skeleton.size() > 2 && skeleton.starts_with("0.") && skeleton.find_first_not_of('0', 2) == std::string::npos)) {
    style.shown = Shown::Fixed;
    style.decimals = skeleton.size() > 1 ? static_cast<int>(skeleton.size() - 2) : 0;
    return style;
  }
  // A year or day letter marks a date. An "m" alone does not, since it also stands for minutes, so
  // a pure time such as h:mm stays Shortest.
  for (const char c : skeleton) {
    const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == 'y' || lower == 'd') {
      style.shown = Shown::Date;
      return style;
    }
  }
  return style;
}

// Serves the ids for which the styles part gives no format code; ids not listed here, 0 among
// them, stay Shortest.
NumberStyle StyleOfBuiltIn(std::uint64_t id) {
  NumberStyle style;
  if (id == 1 || id == 2) {
    style.shown = Shown::Fixed;
    style.decimals = id == 2 ? 2 : 0;
  } else if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) ||
             id == 57 || id == 58) {
    style.shown = Shown::Date;
  }
  return style;
}

// Collects the format codes by id and then one NumberStyle for each xf inside cellXfs. A cell
// names its style by position in that list, so xf elements elsewhere in the part must not be
// counted.
class StylesHandler : public XmlHandler {
 public:
  std::vector<NumberStyle> cellStyles;
  void Start(std::string_view name, const XmlAttribute* a, std::size_t n) override {
    if (name == "numFmt") {
      std::uint64_t id = 0;
      if (ParseUnsigned(Attribute(a, n, "numFmtId"), id)) codes_[id] = StyleOfCode(Attribute(a, n, "formatCode"));
    } else if (name == "cellXfs") {
      inCellXfs_ = true;
    } else if (name == "xf" && inCellXfs_) {
      std::uint64_t id = 0;
      // The result is ignored on purpose: without a readable id the entry still has to be added,
      // or all later styles would shift by one.
      ParseUnsigned(Attribute(a, n, "numFmtId"), id);
      const auto code = codes_.find(id);
      cellStyles.push_back(code != codes_.end() ? code->second : StyleOfBuiltIn(id));
    }
  }
  void End(std::string_view name) override {
    if (name == "cellXfs") inCellXfs_ = false;
  }
  void Text(std::string_view) override {}

 private:
  std::map<std::uint64_t, NumberStyle> codes_;
  bool inCellXfs_ = false;
};

// The shared strings: one arena of text and where each string ends.
class SharedStringsHandler : public XmlHandler {
 public:
  std::string arena;
  std::vector<std::uint32_t> ends;
  bool tooLarge = false;
  // With `ends` 3, 3, 8 string 0 is bytes 0 to 2, string 1 is empty and string 2 is bytes 3 to 7.
  // `i` must be below ends.size(), and the view holds only while the arena does not grow.
  std::string_view At(std::size_t i) const {
    const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(arena).substr(begin, ends[i] - begin);
  }
  void Start(std::string_view name, const XmlAttribute*, std::size_t) override {
    if (name == "si") {
      current_.clear();
      inItem_ = true;
    } else if (name == "t" && inItem_ && phonetic_ == 0) {
      // Rich text splits one string into several runs, each with its own "t"; they all add to
      // current_ until the item ends.
      inText_ = true;
    } else if (name == "rPh") {
      ++phonetic_;  // the reading aid above East Asian text is not the cell's text
    }
  }
  void End(std::string_view name) override {
    if (name == "t") {
      inText_ = false;
    } else if (name == "rPh") {
      --phonetic_;
    } else if (name == "si" && inItem_) {
      inItem_ = false;
      CutToWholeCharacter(current_);
      // Checked before the append, so the arena never passes its limit. ReadXlsx looks at tooLarge
      // to tell this stop from others.
      if (ends.size() >= MAX_SHARED_STRINGS || arena.size() + current_.size() > MAX_SHARED_STRING_BYTES) {
        tooLarge = true;
        stop = true;
        return;
      }
      arena += current_;
      // Empty strings are recorded too, since cells refer to strings by position.
      ends.push_back(static_cast<std::uint32_t>(arena.size()));
    }
  }
  void Text(std::string_view text) override {
    if (inText_) AppendCapped(current_, text);
  }

 private:
  std::string current_;
  bool inItem_ = false, inText_ = false;
  int phonetic_ = 0;
};

// Column A is 0: the letters of a cell reference such as "AB12".
bool ColumnOfReference(std::string_view reference, std::size_t& column) {
  // Base 26 with digits 1 to 26: in "AB12" A makes 1 and B makes 1 * 26 + 2 = 28, which is column
  // 27.
  std::size_t value = 0, i = 0;
  for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z'; ++i) {
    value = value * 26 + static_cast<std::size_t>(reference[i] - 'A' + 1);
    // Stops long before a run of letters could overflow `value`.
    if (value > 1u << 20) return false;
  }
  if (i == 0) return false;
  column = value - 1;
  return true;
}

// Turns the sheet's XML into rows: a "row" begins one, a "c" resets the cell's fields, the text of
// "v" or "is" gathers in value_ or inline_, and the end of the cell or row hands it on. The
// strings, styles and sink are held by reference and must outlive the parse.
class SheetHandler : public XmlHandler {
 public:
  SheetHandler(const SharedStringsHandler& strings, const std::vector<NumberStyle>& styles, bool from1904,
               RowSink& sink)
      : strings_(strings), styles_(styles), from1904_(from1904), sink_(sink) {}
  bool sinkStopped = false;

  void Start(std::string_view name, const XmlAttribute* a, std::size_t n) override {
    if (name == "sheetData") {
      inData_ = true;
    } else if (!inData_) {
      return;
    } else if (name == "row") {
      std::uint64_t number = 0;
      // Rows stand in ascending order; one that claims an earlier number
      // (no spreadsheet program writes that) counts as the next.
      rowNumber_ = ParseUnsigned(Attribute(a, n, "r"), number) && number > rowNumber_ && number <= MAX_ROW
                       ? static_cast<std::uint32_t>(number)
                       : rowNumber_ + 1;
      if (rowNumber_ > MAX_ROW) {
        // The rest of the part is still parsed but ignored, so the sheet ends as a normal one with
        // the rows read so far.
        inData_ = false;  // no spreadsheet has rows past this
        return;
      }
      row_.Begin(rowNumber_, 1);
      column_ = 0;
      nextColumn_ = 0;
    } else if (name == "c") {
      // A cell without a usable reference stands right after the one before it.
      if (!ColumnOfReference(Attribute(a, n, "r"), column_)) column_ = nextColumn_;
      nextColumn_ = column_ + 1;
      type_.assign(Attribute(a, n, "t"));
      std::uint64_t style = 0;
      style_ = ParseUnsigned(Attribute(a, n, "s"), style) ? static_cast<std::size_t>(style) : 0;
      value_.clear();
      inline_.clear();
    } else if (name == "v") {
      inValue_ = true;
    } else if (name == "is") {
      inInline_ = true;
    } else if (name == "t" && inInline_ && phonetic_ == 0) {
      // Only text in an inline string counts here, and not its phonetic reading.
      inText_ = true;
    } else if (name == "rPh") {
      ++phonetic_;
    }
  }

  void End(std::string_view name) override {
    // After the sheet data, elements such as headers and footers must not touch the row.
    if (!inData_) return;
    if (name == "sheetData") {
      inData_ = false;
    } else if (name == "v") {
      inValue_ = false;
    } else if (name == "t") {
      inText_ = false;
    } else if (name == "rPh") {
      --phonetic_;
    } else if (name == "is") {
      inInline_ = false;
    } else if (name == "c") {
      PutCell();
    } else if (name == "row") {
      // The flag goes with `stop` so that ReadXlsx can see that the sink ended the parse.
      if (!row_.End(sink_)) {
        sinkStopped = true;
        stop = true;
      }
    }
  }

  void Text(std::string_view text) override {
    if (inValue_) AppendCapped(value_, text);
    else if (inText_) AppendCapped(inline_, text);
  }

 private:
  void PutCell() {
    if (type_ == "inlineStr") {
      row_.Put(column_, std::move(inline_));
    } else if (type_ == "s") {
      // The value is a position in the shared strings; an unreadable or too large one leaves the
      // cell empty.
      std::uint64_t index = 0;
      if (ParseUnsigned(value_, index) && index < strings_.ends.size())
        row_.Put(column_, std::string(strings_.At(static_cast<std::size_t>(index))));
    } else if (type_ == "b") {
      if (!value_.empty()) row_.Put(column_, value_ == "1" ? "TRUE" : "FALSE");
    } else if (type_ == "d") {
      // "2024-01-05T10:30:00" is cut to "2024-01-05"; without a T, find gives npos and the whole
      // value stays.
      row_.Put(column_, value_.substr(0, value_.find('T')));
    } else if (type_ == "str" || type_ == "e") {
      row_.Put(column_, std::move(value_));
    } else {
      double number = 0;
      // What does not parse as a finite number is kept as its text, and an empty value is dropped
      // by Put.
      if (!ParseNumber(value_, number)) {
        row_.Put(column_, std::move(value_));
        return;
      }
      // A style index past the list shows the number in its shortest form.
      const NumberStyle style = style_ < styles_.size() ? styles_[style_] : NumberStyle{};
      PutNumber(row_, column_, number, [&] {
        switch (style.shown) {
          case Shown::Fixed: return FixedDecimal(number, style.decimals);
          case Shown::Date: return SerialDate(number, from1904_);
          case Shown::Shortest: break;
        }
        return ShortestDecimal(number);
      });
    }
  }

  const SharedStringsHandler& strings_;
  const std::vector<NumberStyle>& styles_;
  bool from1904_;
  RowSink& sink_;
  RowBuilder row_;
  bool inData_ = false, inValue_ = false, inInline_ = false, inText_ = false;
  int phonetic_ = 0;
  std::uint32_t rowNumber_ = 0;
  std::size_t column_ = 0, nextColumn_ = 0, style_ = 0;
  std::string type_, value_, inline_;
};

// Finds the workbook part, picks the sheet, then loads styles and shared strings before it streams
// the rows. `sheetName` is set as soon as the sheet is chosen, so it is there even when the sink
// stops early.
BookStatus ReadXlsx(const ZipArchive& archive, std::string_view wanted, RowSink& sink, std::string& sheetName) {
  RelationsHandler root;
  std::string workbookPart = "xl/workbook.xml";
  // The root relations may name another workbook part; if they are missing or cannot be read, the
  // usual name stands.
  if (archive.Find("_rels/.rels") && ParsePart(archive, "_rels/.rels", root) == BookStatus::Ok) {
    const auto document = root.byType.find("officeDocument");
    if (document != root.byType.end()) workbookPart = ResolveTarget("", document->second);
  }
  WorkbookHandler book;
  if (const BookStatus status = ParsePart(archive, workbookPart, book); status != BookStatus::Ok) return status;
  if (book.sheets.empty()) return BookStatus::Corrupt;
  // Without a name, the first sheet the workbook shows.
  auto sheet = std::find_if(book.sheets.begin(), book.sheets.end(), [&](const WorkbookHandler::Sheet& s) {
    // Hidden sheets are passed over only when no name was asked for; one asked for by name is read
    // even if hidden.
    return wanted.empty() ? !s.hidden : s.name == wanted;
  });
  // With all sheets hidden, the first one is taken.
  if (wanted.empty() && sheet == book.sheets.end()) sheet = book.sheets.begin();
  if (sheet == book.sheets.end()) return BookStatus::NoSuchSheet;
  sheetName = sheet->name;

  RelationsHandler relations;
  if (const BookStatus status = ReadRelations(archive, workbookPart, relations); status != BookStatus::Ok)
    return status;
  const std::string folder = FolderOf(workbookPart);
  const auto target = relations.targets.find(sheet->relation);
  if (target == relations.targets.end()) return BookStatus::Corrupt;
  const std::string sheetPart = ResolveTarget(folder, target->second);

  StylesHandler styles;
  // Styles and shared strings are optional parts: without them numbers come out in shortest form
  // and string positions find nothing. A part that is named but cannot be read fails the whole
  // workbook.
  if (const auto part = relations.byType.find("styles"); part != relations.byType.end()) {
    if (const BookStatus status = ParsePart(archive, ResolveTarget(folder, part->second), styles);
        status != BookStatus::Ok)
      return status;
  }
  SharedStringsHandler strings;
  if (const auto part = relations.byType.find("sharedStrings"); part != relations.byType.end()) {
    const BookStatus status = ParsePart(archive, ResolveTarget(folder, part->second), strings);
    // Tested before the status, which would say only that the handler stopped.
    if (strings.tooLarge) return BookStatus::TooLarge;
    if (status != BookStatus::Ok) return status;
  }
  SheetHandler rows(strings, styles.cellStyles, book.from1904, sink);
  const BookStatus status = ParsePart(archive, sheetPart, rows);
  return status == BookStatus::Stopped && !rows.sinkStopped ? BookStatus::Corrupt : status;
}

// ---- OpenDocument ----------------------------------------------------------

// The number formats of an OpenDocument spreadsheet, in styles.xml and in
// content.xml before its tables: data styles by name, and the data style
// each cell style names.
class OdsStyles {
 public:
  // Inside a number-style each child element either sets the decimals or shows that the format is
  // no plain decimal; End then files the result under current_.
  void Start(std::string_view name, const XmlAttribute* a, std::size_t n) {
    if (name == "number-style") {
      inNumberStyle_ = true;
      current_ = std::string(Attribute(a, n, "name"));
      plain_ = true;
      // -1 means that no usable decimal count was given, and End then leaves the style at
      // Shortest.
      decimals_ = -1;
    } else if (inNumberStyle_ && name == "number") {
      std::uint64_t places = 0;
      if (ParseUnsigned(Attribute(a, n, "decimal-places"), places) && places <= 30)
        decimals_ = static_cast<int>(places);
      if (Attribute(a, n, "grouping") == "true") plain_ = false;
    } else if (inNumberStyle_) {
      plain_ = false;  // text, a fraction, an exponent: not a plain decimal
    } else if (name == "style" && Attribute(a, n, "family") == "table-cell") {
      // A name seen again replaces the earlier entry, so styles in content.xml, read second, win
      // over those of styles.xml.
      CellStyle& style = cellStyles_[std::string(Attribute(a, n, "name"))];
      style.dataStyle = std::string(Attribute(a, n, "data-style-name"));
      style.parent = std::string(Attribute(a, n, "parent-style-name"));
    } else if (name == "style" && Attribute(a, n, "family") == "table") {
      tableStyle_ = std::string(Attribute(a, n, "name"));
    } else if (name == "table-properties" && !tableStyle_.empty() && Attribute(a, n, "display") == "false") {
      hiddenTables_.push_back(tableStyle_);  // a sheet the workbook hides
    }
  }
  bool HidesTable(std::string_view style) const {
    return std::find(hiddenTables_.begin(), hiddenTables_.end(), style) != hiddenTables_.end();
  }
  void End(std::string_view name) {
    // Forgotten at the end of the style, so that later table properties are not charged to it.
    if (name == "style") tableStyle_.clear();
    if (name == "number-style" && inNumberStyle_) {
      inNumberStyle_ = false;
      NumberStyle style;
      if (plain_ && decimals_ >= 0) {
        style.shown = Shown::Fixed;
        style.decimals = decimals_;
      }
      dataStyles_[current_] = style;
    }
  }
  // How a cell of style `name` shows a number.
  NumberStyle Of(std::string_view name) const {
    // The first data style on the way up the parents decides, even if its name is unknown. Eight
    // steps are the limit, which also ends a chain where styles name each other as parent.
    for (int depth = 0; depth < 8 && !name.empty(); ++depth) {
      const auto style = cellStyles_.find(name);
      if (style == cellStyles_.end()) break;
      if (!style->second.dataStyle.empty()) {
        const auto data = dataStyles_.find(style->second.dataStyle);
        return data == dataStyles_.end() ? NumberStyle{} : data->second;
      }
      name = style->second.parent;
    }
    return {};
  }

 private:
  struct CellStyle {
    std::string dataStyle, parent;
  };
  std::map<std::string, CellStyle, std::less<>> cellStyles_;
  std::map<std::string, NumberStyle, std::less<>> dataStyles_;
  std::vector<std::string> hiddenTables_;
  std::string current_, tableStyle_;
  bool inNumberStyle_ = false, plain_ = true;
  int decimals_ = -1;
};

// Feeds styles.xml into the same OdsStyles that ContentHandler goes on filling from content.xml.
class OdsStylesHandler : public XmlHandler {
 public:
  explicit OdsStylesHandler(OdsStyles& styles) : styles_(styles) {}
  void Start(std::string_view name, const XmlAttribute* a, std::size_t n) override { styles_.Start(name, a, n); }
  void End(std::string_view name) override { styles_.End(name); }
  void Text(std::string_view) override {}

 private:
  OdsStyles& styles_;
};

// Reads the chosen table of content.xml and stops once it ends. tableDepth_ keeps tables nested in
// a cell out of the result, and active_ is true only inside the chosen table. Cell text gathers in
// text_ from paragraphs, while numbers and dates come from the cell's attributes.
class ContentHandler : public XmlHandler {
 public:
  ContentHandler(std::string_view wanted, OdsStyles& styles, RowSink& sink)
      : wanted_(wanted), styles_(styles), sink_(sink) {}
  bool found = false, sinkStopped = false;
  std::string sheetName;

  void Start(std::string_view name, const XmlAttribute* a, std::size_t n) override {
    // Styles stand ahead of the tables, so by the time a table starts it is known whether its
    // style hides it.
    if (tableDepth_ == 0) styles_.Start(name, a, n);
    if (name == "table") {
      if (++tableDepth_ == 1 && !found) {
        const std::string_view tableName = Attribute(a, n, "name");
        // Without a name, the first sheet the workbook shows.
        if (wanted_.empty() ? !styles_.HidesTable(Attribute(a, n, "style-name")) : tableName == wanted_) {
          found = active_ = true;
          sheetName = std::string(tableName);
        }
      }
      return;
    }
    if (!active_ || tableDepth_ != 1) return;
    if (name == "table-column") {
      // One entry per column, repeats written out, so that PutCell can index the list by column
      // number.
      const std::uint32_t repeat = Repeat(Attribute(a, n, "number-columns-repeated"));
      for (std::uint32_t i = 0; i < repeat && columnStyles_.size() < MAX_COLUMNS; ++i)
        columnStyles_.emplace_back(Attribute(a, n, "default-cell-style-name"));
    } else if (name == "table-row") {
      // No spreadsheet has rows past this; what a file claims beyond is not read.
      if (rowNumber_ >= MAX_ROW) {
        active_ = false;
        // `found` is set and sinkStopped is not, so ReadOds takes this stop as success.
        stop = true;
        return;
      }
      repeatRows_ = Repeat(Attribute(a, n, "number-rows-repeated"));
      row_.Begin(rowNumber_ + 1, repeatRows_);
      column_ = 0;
    } else if (name == "table-cell" || name == "covered-table-cell") {
      inCell_ = true;
      // A cell a merged cell covers shows nothing, whatever it keeps.
      covered_ = name == "covered-table-cell";
      repeatColumns_ = Repeat(Attribute(a, n, "number-columns-repeated"));
      type_.assign(Attribute(a, n, "value-type"));
      cellStyle_.assign(Attribute(a, n, "style-name"));
      value_.assign(Attribute(a, n, type_ == "date" ? "date-value" : "value"));
      text_.clear();
      paragraphs_ = 0;
    } else if (!inCell_) {
      return;
    } else if (name == "annotation") {
      ++annotation_;  // a comment on the cell is not its text
    } else if (annotation_ > 0) {
      return;
    } else if (name == "p" || name == "h") {
      // Paragraphs of one cell are joined by a line feed, with none before the first.
      if (paragraphs_++ > 0) AppendCapped(text_, "\n");
      ++paragraphDepth_;
    } else if (paragraphDepth_ > 0 && name == "s") {
      // A space element without a count stands for one space. The count is capped before the
      // string is built, so a huge claim costs no memory.
      std::uint64_t count = 1;
      ParseUnsigned(Attribute(a, n, "c"), count);
      AppendCapped(text_, std::string(static_cast<std::size_t>(std::min<std::uint64_t>(count, MAX_CELL_BYTES)), ' '));
    } else if (paragraphDepth_ > 0 && name == "tab") {
      AppendCapped(text_, "\t");
    } else if (paragraphDepth_ > 0 && name == "line-break") {
      AppendCapped(text_, "\n");
    }
  }

  void End(std::string_view name) override {
    if (tableDepth_ == 0) styles_.End(name);
    if (name == "table") {
      // Depth 1 before the decrement is the sheet's own end; a nested table only lowers the depth.
      if (tableDepth_-- == 1 && active_) {
        active_ = false;
        stop = true;  // the one sheet is read
      }
      return;
    }
    if (!active_ || tableDepth_ != 1) return;
    if (name == "annotation") {
      --annotation_;
    } else if (annotation_ > 0) {
      return;
    } else if ((name == "p" || name == "h") && paragraphDepth_ > 0) {
      --paragraphDepth_;
    } else if (name == "table-cell" || name == "covered-table-cell") {
      inCell_ = false;
      PutCell();
    } else if (name == "table-row") {
      if (!row_.End(sink_)) {
        sinkStopped = true;
        stop = true;
      }
      // Advances for empty rows as well: after row 1 and an empty row repeated 5 times, rowNumber_
      // is 6 and the next row is number 7.
      rowNumber_ += repeatRows_;
    }
  }

  void Text(std::string_view text) override {
    if (inCell_ && annotation_ == 0 && paragraphDepth_ > 0) AppendCapped(text_, text);
  }

 private:
  // A missing, unreadable or zero count means once. The cap of 2^24 keeps rowNumber_ plus a repeat
  // below 2^25, well inside 32 bits.
  static std::uint32_t Repeat(std::string_view text) {
    std::uint64_t count = 1;
    if (!ParseUnsigned(text, count) || count == 0) return 1;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, 1u << 24));
  }

  void PutCell() {
    if (covered_) {
      // Covered cells still take up their columns, or the cells after them would slide to the
      // left.
      column_ = std::min<std::size_t>(column_ + repeatColumns_, MAX_COLUMNS);
      return;
    }
    std::string shown;
    double number = 0;
    const bool numeric = (type_ == "float" || type_ == "percentage" || type_ == "currency") &&
                         ParseNumber(value_, number);
    // Takes the date out of "2024-01-05T10:30:00"; with a shorter value the displayed text is used
    // instead.
    if (type_ == "date" && value_.size() >= 10) shown = value_.substr(0, 10);
    // Sheets often end a row with one empty cell repeated to the last column; the bound on column_
    // keeps that cheap.
    for (std::uint32_t i = 0; i < repeatColumns_ && column_ < MAX_COLUMNS; ++i, ++column_) {
      if (numeric) {
        // The cell's own style comes first, then the default of its column.
        const std::string_view styleName = !cellStyle_.empty()              ? std::string_view(cellStyle_)
                                           : column_ < columnStyles_.size() ? std::string_view(columnStyles_[column_])
                                                                            : "";
        // Percentages and currencies give their bare value: a cell shown as 12.5% comes out as
        // 0.125.
        const NumberStyle style = type_ == "float" ? styles_.Of(styleName) : NumberStyle{};
        PutNumber(row_, column_, number, [&] {
          return style.shown == Shown::Fixed ? FixedDecimal(number, style.decimals) : ShortestDecimal(number);
        });
      } else {
        row_.Put(column_, type_ == "date" && !shown.empty() ? shown : text_);
      }
    }
  }

  // A view of the caller's sheet name, which must stay in place during the parse.
  std::string_view wanted_;
  OdsStyles& styles_;
  RowSink& sink_;
  RowBuilder row_;
  std::vector<std::string> columnStyles_;
  std::string cellStyle_;
  bool active_ = false, inCell_ = false, covered_ = false;
  int tableDepth_ = 0, annotation_ = 0, paragraphDepth_ = 0, paragraphs_ = 0;
  std::uint32_t rowNumber_ = 0, repeatRows_ = 1, repeatColumns_ = 1;
  std::size_t column_ = 0;
  std::string type_, value_, text_;
};

// Checks for encryption first, then reads styles.xml, if there is one, and content.xml into one
// OdsStyles. `sheetName` is set only when the sheet was read without the sink stopping it.
BookStatus ReadOds(const ZipArchive& archive, std::string_view wanted, RowSink& sink, std::string& sheetName) {
  // Encrypted parts are listed with their key in the manifest.
  if (const ZipEntry* manifest = archive.Find("META-INF/manifest.xml")) {
    std::string bytes;
    if (const ZipStatus status = ReadWholePart(archive, *manifest, MAX_SMALL_PART, bytes); status != ZipStatus::Ok)
      return FromZip(status);
    // The manifest is searched as plain bytes: one encrypted part is enough to refuse the
    // workbook.
    if (bytes.find("encryption-data") != std::string::npos) return BookStatus::Protected;
  }
  OdsStyles styles;
  if (archive.Find("styles.xml")) {
    OdsStylesHandler handler(styles);
    if (const BookStatus status = ParsePart(archive, "styles.xml", handler); status != BookStatus::Ok) return status;
  }
  ContentHandler content(wanted, styles, sink);
  const BookStatus status = ParsePart(archive, "content.xml", content);
  if (status == BookStatus::Stopped && content.sinkStopped) return status;
  if (status != BookStatus::Ok && status != BookStatus::Stopped) return status;
  // The parse may have ended well without meeting the sheet; with a name asked for, that is the
  // name's fault and not the file's.
  if (!content.found) return wanted.empty() ? BookStatus::Corrupt : BookStatus::NoSuchSheet;
  sheetName = content.sheetName;
  return BookStatus::Ok;
}

}  // namespace

bool LooksLikeWorkbook(std::string_view bytes) {
  // Looks at the first bytes only, so any zip archive passes; whether it holds a spreadsheet is
  // for ReadWorkbook to find out.
  return bytes.starts_with("PK\x03\x04") || bytes.starts_with(std::string_view(COMPOUND_FILE, 8));
}

BookStatus ReadWorkbook(std::string_view bytes, std::string_view sheet, RowSink& sink, std::string& sheetName) {
  sheetName.clear();
  // A compound file gets its own status, so the caller can tell it from a file that is no workbook
  // at all.
  if (bytes.starts_with(std::string_view(COMPOUND_FILE, 8))) return BookStatus::Legacy;
  if (!bytes.starts_with("PK\x03\x04")) return BookStatus::NotWorkbook;
  ZipArchive archive;
  if (const ZipStatus status = archive.Open(bytes); status != ZipStatus::Ok) return FromZip(status);
  if (const ZipEntry* mime = archive.Find("mimetype")) {
    std::string type;
    if (const ZipStatus status = ReadWholePart(archive, *mime, MAX_SMALL_PART, type); status != ZipStatus::Ok)
      return FromZip(status);
    // A prefix test, so the spreadsheet template type, which only adds a suffix, is accepted too.
    // Any other type falls through to the test below.
    if (type.starts_with(ODS_MIME)) return ReadOds(archive, sheet, sink, sheetName);
  }
  if (archive.Find("[Content_Types].xml")) return ReadXlsx(archive, sheet, sink, sheetName);
  return BookStatus::Corrupt;
}

}  // namespace workbook
