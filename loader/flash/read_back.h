#pragma once
// Reading the loaded database back from a scanner in loading or direct mode,
// with the same read-block command a load verifies with, block by block in
// the layout a load writes (loader/flash/flash_layout.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/scanner_link.h"
#include "loader/flash/flash_commands.h"

// Reads data-area offsets [from, to) into data[from, to); from is rounded
// down to its block. A read that failed at once counts as failed; a time-out
// has been reported.
FlashCommandResult ReadDataArea(ScannerLink& link, const JobDevice& device, std::size_t from, std::size_t to,
                                std::vector<std::uint8_t>& data);

// Connects to the scanner as a load does (the switch from normal mode
// included), then reads the database: first its start, which says how many
// records it has, then its record index, then its texts. `data` receives
// the data area up to the end of the last text. Fails with the no-database
// keyword, and nothing reported, when the flash holds no database.
JobResult ReadLoadedDatabase(ScannerLink& link, std::vector<std::uint8_t>& data);

// Connects as a load does and reads the data area's first `length` bytes,
// stopping at the first block that differs from `expected`. `differsAt`
// receives the data-area offset of the first differing byte, or `length`
// when all are equal.
JobResult CompareLoadedData(ScannerLink& link, const std::uint8_t* expected, std::size_t length,
                            std::size_t& differsAt);
