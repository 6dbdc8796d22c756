#include "format/crc16.h"

#include <array>

namespace {

constexpr std::array<std::uint16_t, 256> MakeTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    auto reg = static_cast<std::uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit)
      reg = static_cast<std::uint16_t>((reg & 0x8000) ? (reg << 1) ^ 0x1021 : reg << 1);
    table[byte] = reg;
  }
  return table;
}

constexpr auto kTable = MakeTable();

}  // namespace

std::uint16_t CalcCrc16(const std::uint8_t* bytes, std::size_t count) {
  std::uint16_t reg = 0xFFFF;
  for (std::size_t i = 0; i < count; ++i)
    reg = static_cast<std::uint16_t>((reg << 8) ^ kTable[((reg >> 8) ^ bytes[i]) & 0xFF]);
  return reg;
}
