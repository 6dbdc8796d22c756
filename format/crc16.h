#pragma once
#include <cstddef>
#include <cstdint>

// CRC-16 with polynomial 0x1021, start 0xFFFF, MSB first, no reflection and
// no final XOR. The scanner checks its end and query reports with it, and the
// flash image header carries it over the whole database.
std::uint16_t CalcCrc16(const std::uint8_t* bytes, std::size_t count);
