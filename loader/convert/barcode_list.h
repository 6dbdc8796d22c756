#pragma once
// The barcode list: text in columns under a title line, as a spreadsheet
// exports it. Each data line gives a barcode (up to 13 bytes) and the values
// of the text columns, which become the text the scanner shows for that
// barcode.
//
// Reading runs in three steps, each feeding the next:
//   bytes -> encoding step (list_encoding.h: anything to GBK)
//         -> syntax step (ListTokenizer: lines and fields, quotes taken off)
//         -> rules step (ListBuilder: barcodes checked, texts built)
// A source that has its cells already (a workbook) enters at the rules step.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/barcode_field.h"
#include "link/messages.h"
#include "loader/convert/list_encoding.h"

inline constexpr std::size_t LIST_CAPACITY = 16000;  // stored lines, the title line included
inline constexpr std::size_t MAX_TITLES = 16;

// One stored record: its barcode field and its values, from which the text
// (each value under its column's title) is written when the image is built.
struct ListRecord {
  BarcodeField barcode{};
  std::uint8_t textLength = 0;  // what the image keeps: at most 200 bytes, cut at a whole character
  // Where the values are, joined by TAB: in BarcodeList::source (a plain
  // line: the bytes after its barcode as they are), in BarcodeList::values,
  // or there as the text itself (lists built by hand).
  enum class Values : std::uint8_t { InSource, Decoded, WholeText } values = Values::InSource;
  std::uint32_t valuesAt = 0;
  std::uint32_t valuesSize = 0;
  std::uint32_t line = 0;  // the line number messages give it
  bool operator==(const ListRecord&) const = default;
};

// The tables that reading fills. Index 0 is the title line; records are 1..n.
struct BarcodeList {
  std::vector<ListRecord> records;
  std::shared_ptr<const std::string> source;       // the GBK list, which plain lines' records point into
  std::string values;                              // the values of the other lines, a TAB between two
  std::array<std::string, MAX_TITLES + 1> titles;  // titles[j]: column j's title and ":"
  // titleBytes[j]: the bytes of titles 1..j, so that a text's length is
  // known without writing it.
  std::array<std::uint32_t, MAX_TITLES + 1> titleBytes{};
  std::size_t lineCount = 0;  // records counted, plus 1 for the title line
  std::size_t lastLine = 0;   // the number of the last line read
  // Texts longer than the image keeps: how many, and the first one's line.
  std::size_t textsCut = 0;
  std::size_t firstCutLine = 0;
  std::size_t blankLines = 0;  // lines of nothing but separators and spaces, skipped
  std::string sheet;           // a workbook's: the sheet read

  std::size_t RecordCount() const { return lineCount - 1; }
  // Writes record k's text (textLength bytes) at `out`.
  void WriteText(std::size_t k, std::uint8_t* out) const;
  std::string Text(std::size_t k) const;
  // A record whose text is given whole, for lists built by hand, on line
  // `line` (0: the line after the last).
  void AddWholeText(std::string_view barcode, std::string_view text, std::size_t line = 0);
};

enum class ListSeparator : std::uint8_t { Auto, Tab, Comma, Semicolon };

// Parses "tab", "comma", "semicolon".
inline constexpr std::string_view LIST_SEPARATOR_NAMES[] = {"tab", "comma", "semicolon"};
bool ParseListSeparator(std::string_view name, ListSeparator& separator);

// What the user chose about the list.
struct ListOptions {
  bool check13 = true;
  // Auto: TAB; for a list read as CSV, the separator its title line uses.
  ListSeparator separator = ListSeparator::Auto;
  bool csv = false;            // named *.csv, or asked to be read as one
  bool literalQuotes = false;  // TAB lists: quotes are ordinary bytes
  ListEncoding encoding = ListEncoding::Auto;
  std::string sheet;  // a workbook's sheet to read; empty: the first
};

// The syntax step. TAB lists take a field that is quoted as spreadsheets
// quote (a closing quote before the separator or the line end, inner quotes
// doubled) without its quotes, and any other field as it is; comma and
// semicolon lists follow RFC 4180 and fail on a quote that never closes.
enum class ListQuoting : std::uint8_t { None, Spreadsheet, Csv };
struct ListSyntax {
  char separator = '\t';
  ListQuoting quoting = ListQuoting::Spreadsheet;
};

// The syntax a list is read with: the one asked for, else TAB, or for a CSV
// list the separator of its title line (a comma, else TAB, else semicolon).
ListSyntax ChooseListSyntax(std::string_view gbk, const ListOptions& options);

// Splits GBK bytes into lines and fields. A line ends at LF, CR LF or CR
// outside quotes; a file that ends with a line end has no empty line after
// it. Values are the field's bytes with the quoting taken off.
class ListTokenizer {
 public:
  enum class Result { Line, End, Unclosed };
  ListTokenizer(std::string_view bytes, ListSyntax syntax);
  // The next line's fields (at least one). The views live until the next call.
  Result Next(std::vector<std::string_view>& fields);
  // Whether the last line's values are known to hold no TAB and no CR.
  bool Shaped() const { return shaped_; }
  // After Unclosed: the offset of the quote that never closes.
  std::size_t UnclosedAt() const { return unclosedAt_; }

 private:
  struct Piece {  // a decoded value: fields[field] is scratch_'s [at, at + size)
    std::uint32_t field, at, size;
  };
  std::size_t LineEnd(std::size_t from) const;
  bool SpreadsheetClose(std::size_t open, std::size_t& close);
  void Undouble(std::size_t from, std::size_t to);

  std::string_view bytes_;
  ListSyntax syntax_;
  std::size_t at_ = 0;
  std::size_t unclosedAt_ = 0;
  bool hasCr_ = false;
  bool shaped_ = false;
  std::string scratch_;
  std::vector<Piece> pieces_;
  // Spreadsheet quoting: every quote from the first opening one on, and for
  // each where a quoted field whose content starts there closes (or -1).
  std::vector<std::uint32_t> quotes_;
  std::vector<std::int32_t> closes_;
  std::size_t quoteCursor_ = 0;
  bool quotesMapped_ = false;
};

// The rules step: lines given as their fields' GBK values, the title line
// first. A TAB in a value becomes a space and a CR LF or CR a line end, as
// the scanner shows them. Lines that do not fit the tables are still
// checked and counted, so that a long list fails on its first bad line or on
// its record count, as it would if every line were stored.
class ListBuilder {
 public:
  // `source`: the bytes that the values of lines given as shaped point
  // into, kept by the list; nullptr when there are none.
  ListBuilder(BarcodeList& list, bool check13, std::shared_ptr<const std::string> source = nullptr);
  // Lines are numbered from the title line's `line` on, one after the other,
  // unless `numbered` gives a line its number (a workbook's rows).
  void Title(std::span<const std::string_view> fields, std::size_t line = 1);
  // False with the message when the line breaks a rule. `shaped`: the
  // values are known to hold no TAB and no CR, and lie in `source` one after
  // the other, a TAB between two.
  bool Line(std::span<const std::string_view> fields, std::string& message, bool shaped = false,
            std::size_t numbered = 0);
  // False with the message when the list holds no record.
  bool Finish(std::string& message);

 private:
  static void AppendShaped(std::string_view value, std::string& out);
  BarcodeList& list_;
  bool check13_;
  std::string shaped_;
};

// Reads and checks the GBK list in `bytes` (syntax and rules steps). On
// failure returns false with the one message the load job logs.
bool ParseBarcodeList(std::string bytes, const ListOptions& options, BarcodeList& list, std::string& message);

// Opens the file (see ReadListFile), converts it to GBK (see ListToGbk) and
// parses it; a workbook, known by its bytes, is read by ReadWorkbookList.
// `readAs` is the encoding that was read, nullptr for GBK.
bool ReadBarcodeList(const std::string& fileName, const ListOptions& options, BarcodeList& list, const char*& readAs,
                     std::string& message);

// Whether a file name asks for CSV reading: it ends in ".csv", in any case.
bool IsCsvFileName(std::string_view fileName);

// Record numbers 1..n in ascending barcode order; equal barcodes keep their
// record order. The duplicate search and the image both take this one order.
std::vector<std::uint32_t> SortedRecordNumbers(const BarcodeList& list);

// The first pair i < j of equal barcodes in the order "for i ascending, for
// j > i ascending", as the records' line numbers.
struct DuplicatePair {
  std::size_t firstLine = 0;
  std::size_t secondLine = 0;
};
bool FindDuplicateBarcode(const BarcodeList& list, const std::vector<std::uint32_t>& order, DuplicatePair& pair);
bool FindDuplicateBarcode(const BarcodeList& list, DuplicatePair& pair);

// Puts records 1..n in ascending barcode order; texts move with their barcodes.
void SortRecords(BarcodeList& list);
