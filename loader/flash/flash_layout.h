#pragma once
// How a load lays the data area out in the flash: sector by sector, each
// 78 blocks of 52 bytes and a last one of 40. Loads, read-backs and
// comparisons all go by these blocks.
#include <algorithm>
#include <cstddef>

#include "format/scanner_protocol.h"

// The data area's block that holds offset `at`: where it starts and how long it is.
struct FlashBlock {
  std::size_t offset;
  std::size_t size;
};

inline std::size_t BlockSize(std::size_t block) { return block < BLOCKS_PER_SECTOR - 1 ? BLOCK_SIZE : LAST_BLOCK_SIZE; }

inline FlashBlock BlockAt(std::size_t at) {
  const std::size_t sector = at - at % FLASH_SECTOR_SIZE;
  const std::size_t block = std::min((at - sector) / BLOCK_SIZE, BLOCKS_PER_SECTOR - 1);
  return {sector + block * BLOCK_SIZE, BlockSize(block)};
}

// The bytes of block `block` of the sector at `sectorStart` that hold data
// of a data area `dataLength` long: none past its end.
inline std::size_t BlockBytes(std::size_t sectorStart, std::size_t block, std::size_t dataLength) {
  const std::size_t x = sectorStart + block * BLOCK_SIZE;
  if (x >= dataLength) return 0;
  return std::min(BlockSize(block), dataLength - x);
}
