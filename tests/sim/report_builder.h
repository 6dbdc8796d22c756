/*
 * Each builder starts from a zeroed report holding the 0xBA ID and the command, fills in the
 * length byte and payload, and adds any check value last, because that value is computed from the
 * bytes already in place. Erase, write and read end in a one-byte sum, finish and query in a CRC
 * at bytes 7 and 8, and text and binary time carry neither. A test that changes a covered byte
 * afterwards must recompute the check value itself if that byte is to be the only thing wrong.
 */
#pragma once
// Well-formed output reports, built byte by byte from the report table, so
// that tests can send good ones and break one field at a time.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "format/crc16.h"
#include "format/scanner_protocol.h"
#include "sim/scanner_model.h"

namespace test_reports {

// Big-endian: 0x120000 becomes 00 12 00 00 in bytes 3 to 6.
inline void PutAddress(Report& r, std::uint32_t address) {
  r[3] = static_cast<std::uint8_t>(address >> 24);
  r[4] = static_cast<std::uint8_t>(address >> 16);
  r[5] = static_cast<std::uint8_t>(address >> 8);
  r[6] = static_cast<std::uint8_t>(address);
}

// The CRC skips the report ID, so last is both the index of the final covered byte and the number
// of bytes covered. The high byte goes first.
inline void PutCrc(Report& r, std::size_t last) {
  const std::uint16_t crc = CalcCrc16(r.data() + 1, last);
  r[7] = static_cast<std::uint8_t>(crc >> 8);
  r[8] = static_cast<std::uint8_t>(crc);
}

inline Report Blank(std::uint8_t command) {
  Report r{};
  r[0] = 0xBA;
  r[1] = command;
  return r;
}

inline Report Erase(std::uint32_t address) {
  Report r = Blank(CMD_ERASE_SECTOR);
  r[2] = 0x04;
  PutAddress(r, address);
  r[7] = ReportSum(r.data(), 1, 6);
  return r;
}

inline Report Write(std::uint32_t address, const std::uint8_t* data, std::size_t n) {
  Report r = Blank(CMD_WRITE_BLOCK);
  // The length counts the four address bytes as well as the data, so 52 data bytes give 56 = 0x38.
  r[2] = static_cast<std::uint8_t>((n + 4) & 0x3F);
  PutAddress(r, address);
  // A write of 0 bytes may pass a null pointer, which memcpy must not be given even for a length
  // of 0.
  if (n > 0) std::memcpy(r.data() + 7, data, n);
  r[7 + n] = ReportSum(r.data(), 1, 6 + n);
  return r;
}

inline Report Read(std::uint32_t address, std::size_t n) {
  Report r = Blank(CMD_READ_BLOCK);
  r[2] = 0x05;
  PutAddress(r, address);
  r[7] = static_cast<std::uint8_t>(n & 0x3F);
  r[8] = ReportSum(r.data(), 1, 7);
  return r;
}

inline Report FinishLoading() {
  Report r = Blank(CMD_FINISH_LOADING);
  r[2] = 0x04;
  PutCrc(r, 6);
  return r;
}

inline Report FinishDirect(std::uint8_t flag) {
  Report r = Blank(CMD_FINISH_DIRECT);
  r[2] = 0x02;
  r[3] = flag;
  // Only bytes 1 and 2 are covered, so the flag in byte 3 does not change the CRC.
  PutCrc(r, 2);
  return r;
}

inline Report Query() {
  Report r = Blank(CMD_QUERY_DIRECT);
  r[2] = 0x04;
  std::memcpy(r.data() + 3, DIRECT_QUERY_GUARD.data(), DIRECT_QUERY_GUARD.size());
  PutCrc(r, 6);
  return r;
}

inline Report Text(std::string_view text) {
  Report r = Blank(CMD_TEXT);
  r[2] = static_cast<std::uint8_t>(text.size() & 0x3F);
  // The copy stops at the report's end, but the length byte keeps the full size: 62 characters
  // give length 62 with 61 copied.
  std::memcpy(r.data() + 3, text.data(), text.size() < 61 ? text.size() : 61);
  return r;
}

// The binary time report of a normal-mode scanner.
inline Report BinaryTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second,
                         unsigned weekday) {
  Report r = Blank(CMD_FINISH_DIRECT);
  r[2] = 0x01;
  // The year must lie in 2000 to 2255 to survive the cast to one byte; 2024 is sent as 24.
  const unsigned fields[7] = {year - 2000, month, day, hour, minute, second, weekday};
  for (int i = 0; i < 7; ++i) r[3 + i] = static_cast<std::uint8_t>(fields[i]);
  return r;
}

}  // namespace test_reports
