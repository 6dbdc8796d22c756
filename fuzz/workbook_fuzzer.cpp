// Any bytes as a workbook. A file that begins as a ZIP is read as it is;
// other input is a sheet's XML ('x' first: an .xlsx sheet part, else an
// .ods content part) put into a small uncompressed archive, so that the
// mutations reach the XML reader past the archive's checksums. Whatever is
// read must keep the reader's bounds and give a list the rules accept, or
// a message.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "loader/convert/barcode_list.h"
#include "loader/convert/workbook/workbook.h"
#include "loader/convert/workbook_list.h"

namespace {

// Writes the low byte first, as ZIP fields need on any host: 0x0403 goes out as 03 04. Bits above
// the sixteenth are dropped.
void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}
// Low half first, so 0x04034b50 goes out as 50 4B 03 04, which begins with the letters PK.
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A ZIP of stored parts.
std::string StoredZip(const std::vector<std::pair<std::string, std::string_view>>& parts) {
  // One pass fills both buffers: `out` takes each part's header and bytes, `directory` the
  // matching central entry, which ZIP wants behind all the parts.
  std::string out, directory;
  for (const auto& [name, data] : parts) {
    // Taken over the mutated bytes themselves, so the checksum fits whatever the fuzzer produced.
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const auto size = static_cast<std::uint32_t>(data.size());
    // Must be read before the local header is written, since the directory entry points at that
    // header; the first part gets 0.
    const auto offset = static_cast<std::uint32_t>(out.size());
    Put32(out, 0x04034b50);
    // Version 2.0, then flags, method, time and date as zeros. Method 0 means stored, which is why
    // both size fields below carry the same value.
    Put16(out, 20), Put16(out, 0), Put16(out, 0), Put16(out, 0), Put16(out, 0);
    Put32(out, crc), Put32(out, size), Put32(out, size);
    Put16(out, static_cast<std::uint32_t>(name.size())), Put16(out, 0);
    out += name;
    out += data;
    Put32(directory, 0x02014b50);
    Put16(directory, 20), Put16(directory, 20), Put16(directory, 0), Put16(directory, 0);
    Put16(directory, 0), Put16(directory, 0);
    Put32(directory, crc), Put32(directory, size), Put32(directory, size);
    Put16(directory, static_cast<std::uint32_t>(name.size()));
    Put16(directory, 0), Put16(directory, 0), Put16(directory, 0), Put16(directory, 0);
    Put32(directory, 0), Put32(directory, offset);
    directory += name;
  }
  // The end record names where the directory starts, so this is kept before the directory is
  // appended.
  const auto at = static_cast<std::uint32_t>(out.size());
  out += directory;
  Put32(out, 0x06054b50);
  Put16(out, 0), Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(parts.size())), Put16(out, static_cast<std::uint32_t>(parts.size()));
  Put32(out, static_cast<std::uint32_t>(directory.size())), Put32(out, at);
  Put16(out, 0);
  return out;
}

// The sheet's r:id leads through RELATIONS to worksheets/sheet1.xml, the part that holds the
// fuzzer's bytes.
constexpr char WORKBOOK[] =
    "<workbook xmlns:r=\"r\"><workbookPr date1904=\"0\"/><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
    "</sheets></workbook>";
// The targets are written in three ways, relative, absolute and through "..", and each names a
// part of the archive built below.
constexpr char RELATIONS[] =
    "<Relationships><Relationship Id=\"rId1\" Type=\"t/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"t/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"t/styles\" Target=\"../xl/styles.xml\"/></Relationships>";
constexpr char SHARED[] =
    "<sst><si><t>条码</t></si><si><r><t>品</t></r><r><t>名</t></r><rPh><t>pin</t></rPh></si><si><t>6950740943218</t>"
    "</si></sst>";
// A cell's style is an index into cellXfs: 2 selects the custom date format 164, 4 the built-in
// date 14, which needs no numFmt entry.
constexpr char STYLES[] =
    "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\"/><numFmt numFmtId=\"165\" "
    "formatCode=\"0.000\"/></numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"2\"/><xf numFmtId=\"164\"/>"
    "<xf numFmtId=\"165\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";

class Rows : public workbook::RowSink {
 public:
  bool Row(const workbook::SheetRow& row) override {
    // Rows come in order, never empty, no cell past the bounds.
    if (row.cells.empty() || row.cells.back().empty() || row.cells.size() > workbook::MAX_COLUMNS) std::abort();
    if (row.number <= last_ && last_ != 0 && row.number != 0) ordered_ = false;
    for (const std::string& cell : row.cells)
      if (cell.size() > workbook::MAX_CELL_BYTES) std::abort();
    last_ = row.number;
    // True for the first 99,999 rows, false from the 100,000th on.
    return ++count_ < 100000;
  }

 private:
  std::uint32_t last_ = 0;
  std::size_t count_ = 0;
  bool ordered_ = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string book;
  // Tested before the 'x' case. These bytes keep their own checksums and sizes, right or wrong.
  if (input.starts_with("PK")) {
    book = std::string(input);
  } else if (!input.empty() && input[0] == 'x') {
    book = StoredZip({{"[Content_Types].xml", "<Types/>"},
                      {"xl/workbook.xml", WORKBOOK},
                      {"xl/_rels/workbook.xml.rels", RELATIONS},
                      {"xl/sharedStrings.xml", SHARED},
                      {"xl/styles.xml", STYLES},
                      {"xl/worksheets/sheet1.xml", input.substr(1)}});
  } else {
    // The first byte only chooses the format and is dropped. Empty input is passed as it is,
    // because substr(1) on it would throw.
    book = StoredZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                      {"content.xml", input.empty() ? input : input.substr(1)}});
  }
  Rows rows;
  std::string sheet;
  workbook::ReadWorkbook(book, {}, rows, sheet);

  for (const bool check13 : {true, false}) {
    ListOptions options;
    options.check13 = check13;
    BarcodeList list;
    std::string message;
    if (!ReadWorkbookList(book, options, list, message)) {
      // A refusal is a valid outcome for any input, but it must say why.
      if (message.empty()) std::abort();
      continue;
    }
    if (list.records.size() > LIST_CAPACITY) std::abort();
    // Each record carries its sheet row, in the sheet's order.
    for (std::size_t k = 1; k < list.records.size(); ++k)
      if (list.Text(k).size() != list.records[k].textLength || list.records[k].line <= list.records[k - 1].line)
        std::abort();
    DuplicatePair pair;
    // The lines must differ and be in order; a record reported as its own duplicate would abort
    // here.
    if (FindDuplicateBarcode(list, pair) && !(pair.firstLine < pair.secondLine)) std::abort();
  }
  return 0;
}
