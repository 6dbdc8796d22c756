#pragma once
// The scanner's report protocol as both sides speak it: command letters,
// sizes and the guard value of the direct-mode status query. Every output
// report is 64 bytes: byte 0 the report ID 0xBA, byte 1 the command letter,
// byte 2 a length byte, then the command's fields and its check.
#include <array>
#include <cstddef>
#include <cstdint>

#include "format/scanner_kind.h"

// Who the scanner is on the bus: one vendor, one product per identity.
inline constexpr std::uint16_t SCANNER_VID = SCANNER.vendorId;
inline constexpr std::uint16_t PID_NORMAL_MODE = SCANNER.normalProductId;
inline constexpr std::uint16_t PID_LOADING_MODE = SCANNER.loadingProductId;
inline constexpr std::uint16_t PID_DIRECT_MODE = SCANNER.directProductId;

// Byte 0 of every vendor report, both ways, and the reports' length.
inline constexpr std::uint8_t OUT_REPORT_ID = SCANNER.reportId;
inline constexpr std::size_t REPORT_LENGTH = SCANNER.reportLength;

inline constexpr std::uint8_t CMD_ERASE_SECTOR = 0x47;    // 'G'
inline constexpr std::uint8_t CMD_WRITE_BLOCK = 0x48;     // 'H'
inline constexpr std::uint8_t CMD_READ_BLOCK = 0x49;      // 'I'
inline constexpr std::uint8_t CMD_FINISH_LOADING = 0x4A;  // 'J'
inline constexpr std::uint8_t CMD_TEXT = 0x4B;            // 'K'
inline constexpr std::uint8_t CMD_FINISH_DIRECT = 0x62;   // 'b' (also the clock's binary time report)
inline constexpr std::uint8_t CMD_QUERY_DIRECT = 0x64;    // 'd'
// The clock's binary time report shares the letter with the direct-mode finish.
inline constexpr std::uint8_t CMD_BINARY_TIME = 0x62;  // 'b'

inline constexpr std::size_t FLASH_SECTOR_SIZE = SCANNER.sectorSize;
inline constexpr std::size_t BLOCK_SIZE = 52;
inline constexpr std::size_t LAST_BLOCK_SIZE = 40;
inline constexpr std::size_t BLOCKS_PER_SECTOR = 79;
inline constexpr std::size_t MAX_TEXT_COMMAND = 61;  // text bytes that fit behind byte 2

// The direct-mode status answer that lets a job go on.
inline constexpr std::uint8_t DIRECT_READY = 1;

// Bytes 3..6 of every direct-mode status query. The device checks them, so a
// stray report cannot be taken for a query.
inline constexpr std::array<std::uint8_t, 4> DIRECT_QUERY_GUARD = {0x51, 0x5A, 0xA5, 0x0D};

// Texts of the normal-mode scanner's text commands.
inline constexpr char TEXT_ENTER_SET[] = "%%EnterSet";
inline constexpr char TEXT_SPEC_CODE_FC[] = "%%SpecCodeFC";
inline constexpr char TEXT_SET_CLOCK_PREFIX[] = "%%SpecCode88";  // then YYYYMMDDhhmmss

// The 8-bit sum of the command reports: bytes first..last, the report ID never included.
inline std::uint8_t ReportSum(const std::uint8_t* report, std::size_t first, std::size_t last) {
  unsigned sum = 0;
  for (std::size_t i = first; i <= last; ++i) sum += report[i];
  return static_cast<std::uint8_t>(sum);
}
