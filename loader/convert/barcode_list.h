#pragma once
// The barcode list: a GBK text file of TAB-separated columns under a title
// line. Each data line gives a barcode (up to 13 bytes) and the values of the
// text columns, which become the text the scanner shows for that barcode.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "format/barcode_field.h"
#include "link/messages.h"

inline constexpr std::size_t LIST_CAPACITY = 16000;  // stored lines, the title line included
inline constexpr std::size_t MAX_TITLES = 16;

// The tables that reading fills. Index 0 is the title line; records are 1..n.
struct BarcodeList {
  std::vector<BarcodeField> barcodes;
  std::vector<std::string> texts;                // each cut to the 200 bytes the image keeps
  std::array<std::string, MAX_TITLES + 1> titles;  // titles[j]: column j's title and ":"
  std::size_t lineCount = 0;  // lines counted, the title line included
  std::size_t RecordCount() const { return lineCount - 1; }
};

// Reads and checks the list in `bytes`. On failure returns false with the
// one message the load job logs. Lines that do not fit the tables are still
// read, checked and counted, so that a long list fails on its first bad line
// or on its record count, as it would if every line were stored.
bool ParseBarcodeList(std::string_view bytes, bool check13, BarcodeList& list,
                      std::string& message);

// Opens the file (see ReadListFile) and parses it.
bool ReadBarcodeList(const std::string& fileName, bool check13, BarcodeList& list,
                     std::string& message);

// The first pair i < j of equal barcodes in the order "for i ascending, for
// j > i ascending", as 1-based line numbers (record k is line k + 1).
struct DuplicatePair {
  std::size_t firstLine = 0;
  std::size_t secondLine = 0;
};
bool FindDuplicateBarcode(const BarcodeList& list, DuplicatePair& pair);

// Puts records 1..n in ascending barcode order; texts move with their barcodes.
void SortRecords(BarcodeList& list);
