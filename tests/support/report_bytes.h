#pragma once
// Reading the reports that reached the virtual scanner.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "sim/scanner_model.h"

using Bytes = std::vector<std::uint8_t>;

// "BA 47 04" -> {0xBA, 0x47, 0x04}
inline Bytes Hex(const std::string& text) {
  std::istringstream in(text);
  Bytes bytes;
  unsigned value;
  while (in >> std::hex >> value) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

// Bytes first..last of a report.
inline Bytes Slice(const Report& report, std::size_t first, std::size_t last) {
  return Bytes(report.begin() + static_cast<std::ptrdiff_t>(first),
               report.begin() + static_cast<std::ptrdiff_t>(last + 1));
}

inline std::vector<Report> WithCommand(const std::vector<Report>& reports, std::uint8_t command) {
  std::vector<Report> picked;
  for (const Report& report : reports)
    if (report[1] == command) picked.push_back(report);
  return picked;
}

// The command bytes of the reports, in order.
inline Bytes Commands(const std::vector<Report>& reports) {
  Bytes commands;
  for (const Report& report : reports) commands.push_back(report[1]);
  return commands;
}

inline std::uint8_t SumOf(const Report& report, std::size_t first, std::size_t last) {
  unsigned sum = 0;
  for (std::size_t i = first; i <= last; ++i) sum += report[i];
  return static_cast<std::uint8_t>(sum);
}

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// CRC-16 bit by bit: register 0xFFFF, polynomial 0x1021, most significant
// bit first, nothing reflected, no final XOR.
inline std::uint16_t ReferenceCrc16(const Bytes& bytes) {
  unsigned crc = 0xFFFF;
  for (std::uint8_t byte : bytes)
    for (int bit = 7; bit >= 0; --bit) {
      const bool differs = ((crc >> 15) & 1u) != ((byte >> bit) & 1u);
      crc = (crc << 1) & 0xFFFFu;
      if (differs) crc ^= 0x1021u;
    }
  return static_cast<std::uint16_t>(crc);
}
