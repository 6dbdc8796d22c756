/*
 * Each byte is split into two four-bit halves that index the digit table: 0xBA gives B, then A.
 */
#include "format/report_trace.h"

std::string TraceLine(const char* direction, const std::uint8_t* report, std::size_t length) {
  static const char digits[] = "0123456789ABCDEF";
  std::string line = direction;
  for (std::size_t i = 0; i < length; ++i) {
    line += ' ';
    line += digits[report[i] >> 4];
    line += digits[report[i] & 0x0F];
  }
  return line;
}
