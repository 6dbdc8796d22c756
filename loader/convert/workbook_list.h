#pragma once
// A workbook's sheet as a barcode list: its rows of UTF-8 cells become the
// records a text list gives, under the same rules (GBK, the 13-byte check,
// 200-byte texts, duplicates), with the sheet's row numbers in messages.
#include <cstddef>
#include <string>
#include <string_view>

#include "loader/convert/barcode_list.h"

// The largest workbook file read: a shop's workbook may hold pictures.
inline constexpr std::size_t MAX_WORKBOOK_FILE_SIZE = 32u << 20;

// Whether the file's bytes are read as a workbook (a ZIP or an old
// compound file), whatever its name.
bool IsWorkbookFile(std::string_view bytes);

// Reads sheet `options.sheet` (empty: the first) of the workbook in
// `bytes`. On failure returns false with the one message the job logs.
// On success `list.sheet` names the sheet read.
bool ReadWorkbookList(std::string_view bytes, const ListOptions& options, BarcodeList& list, std::string& message);
