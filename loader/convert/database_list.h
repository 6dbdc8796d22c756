#pragma once
// A barcode list rebuilt from a database read back from a scanner: GBK text,
// a title line, then one tab-separated line per record in the database's
// order. Each text "Title:value LF ..." gives its values; the title line
// takes its titles from the text with the most titled values. A value with a
// line break, a TAB or a leading quote is quoted as a spreadsheet quotes.
// Converted again, the list gives the same database, as long as no text was
// cut when it was loaded and none holds a TAB (the reader shows a TAB as a
// space).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// `data` is a sound data area (CheckDatabase) of `size` bytes.
std::string ListFromDatabase(const std::uint8_t* data, std::size_t size);

// The barcodes whose entries (in the group or record index) or texts hold
// data-area offset `at`, in the database's order.
std::vector<std::string> BarcodesAt(const std::uint8_t* data, std::size_t size, std::size_t at);
