#pragma once
// Reading the loaded database back from a scanner in loading or direct mode,
// with the same read-block command a load verifies with, block by block in
// the layout a load writes (52-byte blocks, a 40-byte one ending each sector).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/hid_link.h"
#include "loader/flash/flash_commands.h"

// The data area's block that holds offset `at`: where it starts and how long it is.
struct FlashBlock {
  std::size_t offset;
  std::size_t size;
};
FlashBlock BlockAt(std::size_t at);

// Reads data-area offsets [from, to) into data[from, to); from is rounded
// down to its block. A read that failed at once counts as failed; a time-out
// has been reported.
FlashCommandResult ReadDataArea(const JobDevice& device, std::size_t from, std::size_t to,
                                std::vector<std::uint8_t>& data);

enum class ReadBackResult {
  Done,
  Failed,      // the reason has been logged
  NoDatabase,  // the flash holds no database that can be read
};

// Connects to the scanner as a load does (the switch from normal mode
// included), then reads the database: first its start, which says how many
// records it has, then its record index, then its texts. `data` receives
// the data area up to the end of the last text.
ReadBackResult ReadLoadedDatabase(std::vector<std::uint8_t>& data);

// Connects as a load does and reads the data area's first `length` bytes,
// stopping at the first block that differs from `expected`. `differsAt`
// receives the data-area offset of the first differing byte, or `length`
// when all are equal.
ReadBackResult CompareLoadedData(const std::uint8_t* expected, std::size_t length, std::size_t& differsAt);
