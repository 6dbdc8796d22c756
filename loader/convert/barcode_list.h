#pragma once
// The barcode list: a GBK text file of columns under a title line, separated
// by TAB or, for a comma-separated list, by commas with RFC 4180 quoting.
// Each data line gives a barcode (up to 13 bytes) and the values of the text
// columns, which become the text the scanner shows for that barcode.
//
// The list is read in one scan into fixed-size records that point into the
// file's bytes; a record's text (titles, values, line ends) is written out
// only when the image is built.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/barcode_field.h"
#include "link/messages.h"
#include "loader/convert/list_encoding.h"

inline constexpr std::size_t LIST_CAPACITY = 16000;  // stored lines, the title line included
inline constexpr std::size_t MAX_TITLES = 16;

enum class ListSyntax : std::uint8_t {
  Tab,        // fields separated by TAB
  Csv,        // fields separated by commas, RFC 4180 quoting
  WholeText,  // lists built by hand: a record's span is its text as it is
};

// One stored line. Its text is built from the bytes [restBegin, restEnd) of
// the list: the fields after the barcode.
struct ListRecord {
  BarcodeField barcode{};
  std::uint8_t textLength = 0;  // what the image keeps: at most 200 bytes, cut at a whole character
  std::uint32_t restBegin = 0;
  std::uint32_t restEnd = 0;
  bool operator==(const ListRecord&) const = default;
};

// The tables that reading fills. Index 0 is the title line; records are 1..n.
struct BarcodeList {
  ListSyntax syntax = ListSyntax::Tab;
  std::shared_ptr<std::string> storage;  // the GBK bytes the records point into
  std::vector<ListRecord> records;
  std::array<std::string, MAX_TITLES + 1> titles;  // titles[j]: column j's title and ":"
  // titleBytes[j]: the bytes of titles 1..j, so that a tab-separated text's
  // length is known without writing it.
  std::array<std::uint32_t, MAX_TITLES + 1> titleBytes{};
  std::size_t lineCount = 0;  // lines counted, the title line included
  // Texts longer than the image keeps: how many, and the first one's line.
  std::size_t textsCut = 0;
  std::size_t firstCutLine = 0;
  // A workbook's: the sheet read, and the sheet's row of each stored
  // record (a text list's record k is line k + 1).
  std::string sheet;
  std::vector<std::uint32_t> lineNumbers;
  std::size_t LineOf(std::size_t k) const { return k < lineNumbers.size() ? lineNumbers[k] : k + 1; }

  std::size_t RecordCount() const { return lineCount - 1; }
  std::string_view Bytes() const { return storage ? std::string_view(*storage) : std::string_view(); }
  // Writes record k's text as the image keeps it (textLength bytes) at `out`.
  void WriteText(std::size_t k, std::uint8_t* out) const;
  std::string Text(std::size_t k) const;
  // A record whose text is given whole (ListSyntax::WholeText lists only).
  void AddWholeText(std::string_view barcode, std::string_view text);
};

// What the user chose about the list.
struct ListOptions {
  bool check13 = true;
  ListSyntax syntax = ListSyntax::Tab;  // Tab or Csv
  ListEncoding encoding = ListEncoding::Auto;
  std::string sheet;  // a workbook's sheet to read; empty: the first
};

// Reads and checks the GBK list in `bytes`. On failure returns false with
// the one message the load job logs. Lines that do not fit the tables are
// still read, checked and counted, so that a long list fails on its first
// bad line or on its record count, as it would if every line were stored.
bool ParseBarcodeList(std::string bytes, const ListOptions& options, BarcodeList& list, std::string& message);
bool ParseBarcodeList(std::string_view bytes, bool check13, BarcodeList& list, std::string& message);

// Opens the file (see ReadListFile), converts it to GBK (see ListToGbk) and
// parses it; a workbook, known by its bytes, is read by ReadWorkbookList. `readAs` is the encoding that was read,
// nullptr for GBK.
bool ReadBarcodeList(const std::string& fileName, const ListOptions& options, BarcodeList& list, const char*& readAs,
                     std::string& message);

// Whether a file name asks for comma-separated reading: it ends in ".csv",
// in any case.
bool IsCsvFileName(std::string_view fileName);

// Record numbers 1..n in ascending barcode order; equal barcodes keep their
// record order. The duplicate search and the image both take this one order.
std::vector<std::uint32_t> SortedRecordNumbers(const BarcodeList& list);

// The first pair i < j of equal barcodes in the order "for i ascending, for
// j > i ascending", as 1-based line numbers (record k is line LineOf(k)).
struct DuplicatePair {
  std::size_t firstLine = 0;
  std::size_t secondLine = 0;
};
bool FindDuplicateBarcode(const BarcodeList& list, const std::vector<std::uint32_t>& order, DuplicatePair& pair);
bool FindDuplicateBarcode(const BarcodeList& list, DuplicatePair& pair);

// Puts records 1..n in ascending barcode order; texts move with their barcodes.
void SortRecords(BarcodeList& list);
