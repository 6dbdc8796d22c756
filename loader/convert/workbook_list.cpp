#include "loader/convert/workbook_list.h"

#include <algorithm>
#include <cstdio>

#include "format/flash_database.h"
#include "format/text_encoding.h"
#include "format/utf8.h"
#include "link/messages.h"
#include "loader/convert/list_file.h"
#include "loader/convert/workbook/workbook.h"

namespace {

// Separators in the UTF-8 of the rows while they wait for their GBK form:
// XML cannot hold these two characters, so no cell does.
constexpr char CELL_END = '\x01';
constexpr char ROW_END = '\x02';

struct RowMark {
  std::uint32_t number;     // the sheet's row
  std::uint32_t textBegin;  // where its cells start in the UTF-8
  bool barcodeNotWhole;
};

// Collects the rows as UTF-8: one conversion to GBK for the whole sheet,
// as a text list has.
class RowCollector : public workbook::RowSink {
 public:
  std::string utf8;
  std::vector<RowMark> rows;  // the title row first
  std::size_t uncounted = 0;  // data rows past the tables: counted only
  bool tooLarge = false;

  bool Row(const workbook::SheetRow& row) override {
    for (std::uint32_t i = 0; i < row.repeat; ++i) {
      if (rows.size() >= LIST_CAPACITY) {
        uncounted += row.repeat - i;
        return true;
      }
      rows.push_back({row.number + i, static_cast<std::uint32_t>(utf8.size()), row.barcodeNotWhole});
      for (const std::string& cell : row.cells) {
        AppendCell(cell);
        utf8 += CELL_END;
      }
      utf8 += ROW_END;
      // A text list is refused past this size before it is converted.
      if (utf8.size() > 2 * MAX_LIST_FILE_SIZE + 2) {
        tooLarge = true;
        return false;
      }
    }
    return true;
  }

 private:
  // A TAB in a cell shows as a space; each of its line ends as one LF, a
  // new line on the scanner's screen.
  void AppendCell(std::string_view cell) {
    if (cell.find_first_of("\t\r") == std::string_view::npos) {
      utf8 += cell;
      return;
    }
    for (std::size_t i = 0; i < cell.size(); ++i) {
      const char c = cell[i];
      if (c == '\t') utf8 += ' ';
      else if (c == '\r') utf8 += '\n', i += i + 1 < cell.size() && cell[i + 1] == '\n';
      else utf8 += c;
    }
  }
};

long long RowAt(const std::vector<RowMark>& rows, std::size_t offset) {
  const auto after = std::upper_bound(rows.begin(), rows.end(), offset,
                                      [](std::size_t at, const RowMark& row) { return at < row.textBegin; });
  return after == rows.begin() ? 1 : (after - 1)->number;
}

bool ToGbk(const RowCollector& rows, std::string& gbk, std::string& message) {
  std::size_t bad = 0;
  if (Utf8ToGbk(rows.utf8, gbk, &bad)) return true;
  const std::string_view text = rows.utf8;
  const std::size_t n = Utf8SequenceLength(text, bad);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04X", n ? static_cast<unsigned>(Utf8CodePoint(text, bad)) : 0xFFFDu);
  message = FillInMessage(MSG_NOT_IN_GBK, {RowAt(rows.rows, bad), text.substr(bad, n), hex});
  return false;
}

// The cells of one row in GBK, from `at`.
void NextRow(std::string_view gbk, std::size_t& at, std::vector<std::string_view>& cells) {
  cells.clear();
  while (at < gbk.size() && gbk[at] != ROW_END) {
    const std::size_t end = gbk.find(CELL_END, at);
    cells.push_back(gbk.substr(at, end - at));
    at = end + 1;
  }
  ++at;
}

bool Fail(std::string& message, const char* text, long long row = 0) {
  message = row ? FillInMessage(text, row) : std::string(text);
  return false;
}

}  // namespace

bool IsWorkbookFile(std::string_view bytes) { return workbook::LooksLikeWorkbook(bytes); }

bool ReadWorkbookList(std::string_view bytes, const ListOptions& options, BarcodeList& list, std::string& message) {
  RowCollector rows;
  std::string sheet;
  switch (workbook::ReadWorkbook(bytes, options.sheet, rows, sheet)) {
    case workbook::BookStatus::Ok: break;
    case workbook::BookStatus::Stopped:
      if (rows.tooLarge) return Fail(message, MSG_FILE_TOO_LARGE);
      return Fail(message, MSG_BAD_WORKBOOK);
    case workbook::BookStatus::Legacy:
    case workbook::BookStatus::Protected: return Fail(message, MSG_OLD_WORKBOOK);
    case workbook::BookStatus::TooLarge: return Fail(message, MSG_WORKBOOK_TOO_LARGE);
    case workbook::BookStatus::NoSuchSheet: message = FillInMessage(MSG_NO_SUCH_SHEET, {options.sheet}); return false;
    case workbook::BookStatus::NotWorkbook:
    case workbook::BookStatus::Corrupt: return Fail(message, MSG_BAD_WORKBOOK);
  }
  if (rows.rows.empty()) return Fail(message, MSG_EMPTY_FILE);
  std::string gbk;
  if (!ToGbk(rows, gbk, message)) return false;
  if (gbk.size() > MAX_LIST_FILE_SIZE) return Fail(message, MSG_FILE_TOO_LARGE);

  // The rows go through the rules a text list's lines go through. Column A
  // is the barcode even in a row of one cell, so every row has a second.
  ListBuilder builder(list, options.check13);
  std::size_t at = 0;
  std::vector<std::string_view> cells;
  NextRow(gbk, at, cells);
  cells.resize(std::max<std::size_t>(cells.size(), 2));
  builder.Title(cells, rows.rows[0].number);
  for (std::size_t r = 1; r < rows.rows.size(); ++r) {
    const RowMark& mark = rows.rows[r];
    NextRow(gbk, at, cells);
    if (mark.barcodeNotWhole) return Fail(message, MSG_BARCODE_FRACTION, mark.number);
    cells.resize(std::max<std::size_t>(cells.size(), 2));
    if (!builder.Line(cells, message, false, mark.number)) return false;
  }
  list.lineCount += rows.uncounted;
  list.sheet = sheet;
  return builder.Finish(message);
}
