#pragma once
// Reading a shop's workbook itself: an Office Open XML workbook (.xlsx,
// .xlsm) or an OpenDocument spreadsheet (.ods), told apart by what the ZIP
// holds, not by the file's name. One sheet is read as rows of UTF-8 cells,
// each cell as the sheet shows it; the sheet streams through the XML
// reader row by row.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace workbook {

// A cell's text past this is not read: the scanner keeps 200 bytes of a
// whole record. Cells right of this column are not read either.
inline constexpr std::size_t MAX_CELL_BYTES = 1024;
inline constexpr std::size_t MAX_COLUMNS = 256;
// The shared strings of an .xlsx are the one table held whole.
inline constexpr std::size_t MAX_SHARED_STRING_BYTES = 8u << 20;
inline constexpr std::size_t MAX_SHARED_STRINGS = 1u << 20;

enum class BookStatus : std::uint8_t {
  Ok,
  NotWorkbook,  // neither a ZIP nor an old compound file
  Legacy,       // an old binary workbook, or one saved with a password (both are compound files)
  Protected,    // a ZIP whose parts are encrypted
  Corrupt,      // truncated or damaged archive or XML, a missing part, nothing a spreadsheet writes
  TooLarge,     // a part past the limits of zip_archive.h, or shared strings past the table's
  NoSuchSheet,
  Stopped,  // the row sink asked to stop
};

// Whether the bytes begin as a ZIP archive or an old compound file does:
// such a file is read as a workbook whatever its name.
bool LooksLikeWorkbook(std::string_view bytes);

struct SheetRow {
  std::uint32_t number = 0;        // the sheet's row number, from 1
  std::uint32_t repeat = 1;        // this many equal rows (OpenDocument packs them so)
  std::vector<std::string> cells;  // column A first; no empty cells at the end, never all empty
  bool barcodeNotWhole = false;    // column A holds a number with a fraction
};

class RowSink {
 public:
  virtual ~RowSink() = default;
  // False to stop reading.
  virtual bool Row(const SheetRow& row) = 0;
};

// Reads the sheet named `sheet` (empty: the first) of the workbook in
// `bytes` and hands its non-empty rows to `sink` in order. `sheetName` is
// the name of the sheet read.
BookStatus ReadWorkbook(std::string_view bytes, std::string_view sheet, RowSink& sink, std::string& sheetName);

// What a cell's number looks like; exposed for the tests.
// The shortest decimal that reads back as `value`, never in exponent form.
std::string ShortestDecimal(double value);
// `value` with `decimals` places, rounded half away from zero from its
// shortest decimal (as a spreadsheet shows 2.675 as 2.68).
std::string FixedDecimal(double value, int decimals);
// Day `serial` of a spreadsheet's calendar as YYYY-MM-DD.
std::string SerialDate(double serial, bool from1904);

}  // namespace workbook
