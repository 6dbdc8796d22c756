#include "format/crc16.h"

#include <array>

namespace {

// Eight tables, so that eight bytes are folded in per step: table k gives
// the register's change for a byte followed by k zero bytes. The whole 2 MB
// image is checked once per load, and byte-at-a-time was its slowest part.
using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr Tables MakeTables() {
  Tables t{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    auto reg = static_cast<std::uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) reg = static_cast<std::uint16_t>((reg & 0x8000) ? (reg << 1) ^ 0x1021 : reg << 1);
    t[0][byte] = reg;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (unsigned byte = 0; byte < 256; ++byte)
      t[k][byte] = static_cast<std::uint16_t>((t[k - 1][byte] << 8) ^ t[0][t[k - 1][byte] >> 8]);
  return t;
}

constexpr Tables kTables = MakeTables();

}  // namespace

std::uint16_t CalcCrc16(const std::uint8_t* bytes, std::size_t count) {
  std::uint16_t reg = 0xFFFF;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const unsigned hi = (reg >> 8) ^ bytes[i], lo = (reg & 0xFF) ^ bytes[i + 1];
    reg = static_cast<std::uint16_t>(kTables[7][hi] ^ kTables[6][lo] ^ kTables[5][bytes[i + 2]] ^
                                     kTables[4][bytes[i + 3]] ^ kTables[3][bytes[i + 4]] ^ kTables[2][bytes[i + 5]] ^
                                     kTables[1][bytes[i + 6]] ^ kTables[0][bytes[i + 7]]);
  }
  for (; i < count; ++i) reg = static_cast<std::uint16_t>((reg << 8) ^ kTables[0][((reg >> 8) ^ bytes[i]) & 0xFF]);
  return reg;
}
