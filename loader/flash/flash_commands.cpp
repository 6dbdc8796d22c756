/*
 * Builds the flash command reports and carries them over the link. A command function fills the
 * link's output buffer with its builder and hands over to the common exchange, which sends the
 * report, waits for the answer and turns both outcomes into one result. Time-outs are reported
 * there with the command's own texts; failures at once are only returned, for the caller to
 * report. All commands share the link's two buffers, so an answer has to be used before the next
 * exchange.
 */
#include "loader/flash/flash_commands.h"

#include <cstring>

#include "format/crc16.h"
#include "format/scanner_protocol.h"
#include "link/messages.h"

namespace {

// Bits 31..0 of the address, most significant byte first, in bytes 3..6.
void PutAddress(ReportBuffer& report, std::uint64_t address) {
  // The address 0x00012345 gives the bytes 00 01 23 45; the cast drops any bits above 31.
  for (int i = 0; i < 4; ++i) report[3 + i] = static_cast<std::uint8_t>(address >> (24 - 8 * i));
}

// Both ends of the range count, hence the + 1: 1 to 6 covers six bytes. The checksum lands in
// bytes 7 and 8 whatever the range is.
void PutCrc(ReportBuffer& report, std::size_t first, std::size_t last) {
  const std::uint16_t crc = CalcCrc16(report.data() + first, last - first + 1);
  report[7] = static_cast<std::uint8_t>(crc >> 8);
  report[8] = static_cast<std::uint8_t>(crc);
}

// How a command tells of a failed exchange: a text and its keyword for each
// half, logged or in a box.
struct FailureTexts {
  const char* writeTimedOut;
  const char* writeKeyword;
  const char* readTimedOut;
  const char* readKeyword;
  Shown shown;
};

FlashCommandResult Exchange(ScannerLink& link, const JobDevice& device, const FailureTexts& texts) {
  const hid::Transfer report = link.WriteReport(device);
  if (report == hid::Transfer::TimedOut) {
    link.Report().Fail(texts.writeKeyword, texts.writeTimedOut, texts.shown);
    return FlashCommandResult::TimedOut;
  }
  const hid::Transfer answer = link.ReadReport(device);
  if (answer == hid::Transfer::TimedOut) {
    link.Report().Fail(texts.readKeyword, texts.readTimedOut, texts.shown);
    return FlashCommandResult::TimedOut;
  }
  // Tested only after the read, and before the answer's own failure: when both halves failed at
  // once, the report that never went out is named as the cause.
  if (report == hid::Transfer::Failed) return FlashCommandResult::ReportFailed;
  if (answer == hid::Transfer::Failed) return FlashCommandResult::AnswerFailed;
  return FlashCommandResult::Completed;
}

constexpr FailureTexts ERASE_TEXTS = {MSG_ERASE_FAILED, KEYWORD_ERASE_FAILED, MSG_SPI_ERASE_FAILED,
                                      KEYWORD_ERASE_FAILED, Shown::Log};
constexpr FailureTexts WRITE_TEXTS = {MSG_WRITE_FAILED, KEYWORD_WRITE_FAILED, MSG_SPI_WRITE_CHECK_FAILED,
                                      KEYWORD_WRITE_FAILED, Shown::Log};
constexpr FailureTexts READ_TEXTS = {MSG_READ_FAILED, KEYWORD_READ_FAILED, MSG_SPI_READ_CHECK_FAILED,
                                     KEYWORD_READ_FAILED, Shown::Log};
constexpr FailureTexts FINISH_TEXTS = {MSG_FINISH_FAILED, KEYWORD_FINISH_FAILED, MSG_VERIFY_FAILED,
                                       KEYWORD_VERIFY_FAILED, Shown::Box};

}  // namespace

void BuildEraseSector(ReportBuffer& report, std::uint64_t address) {
  report[1] = CMD_ERASE_SECTOR;
  report[2] = 0x04;
  PutAddress(report, address);
  report[7] = ReportSum(report.data(), 1, 6);
}

void BuildWriteBlock(ReportBuffer& report, std::size_t n, std::uint64_t address, const std::uint8_t* data) {
  // Clearing first keeps a short block from carrying the tail of a longer one behind its sum.
  report.fill(0);
  report[1] = CMD_WRITE_BLOCK;
  // The length counts the four address bytes too: 52 data bytes give 56, 40 give 44. Only six bits
  // are kept, so n must stay below 60; 60 would be sent as 0.
  report[2] = static_cast<std::uint8_t>((n + 4) & 0x3F);
  PutAddress(report, address);
  std::memcpy(report.data() + 7, data, n);
  // The sum moves with the data: byte 59 for a 52-byte block, byte 47 for a 40-byte one.
  report[7 + n] = ReportSum(report.data(), 1, 6 + n);
}

void BuildReadBlock(ReportBuffer& report, std::size_t n, std::uint64_t address) {
  report[1] = CMD_READ_BLOCK;
  report[2] = 0x05;
  PutAddress(report, address);
  // Six bits again: 52 passes unchanged, while 64 would ask for 0 bytes.
  report[7] = static_cast<std::uint8_t>(n & 0x3F);
  report[8] = ReportSum(report.data(), 1, 7);
}

void BuildFinishLoading(ReportBuffer& report) {
  report[1] = CMD_FINISH_LOADING;
  report[2] = 0x04;
  PutAddress(report, 0);
  PutCrc(report, 1, 6);
}

void BuildFinishDirect(ReportBuffer& report, std::uint8_t flag) {
  report[1] = CMD_FINISH_DIRECT;
  report[2] = 0x02;
  report[3] = flag;
  PutCrc(report, 1, 2);  // the flag is not covered
}

void BuildQueryDirect(ReportBuffer& report) {
  report.fill(0);
  report[1] = CMD_QUERY_DIRECT;
  report[2] = 0x04;
  std::memcpy(report.data() + 3, DIRECT_QUERY_GUARD.data(), DIRECT_QUERY_GUARD.size());
  PutCrc(report, 1, 6);
}

FlashCommandResult EraseSector(ScannerLink& link, const JobDevice& device, std::uint64_t address) {
  BuildEraseSector(link.Out(), address);
  return Exchange(link, device, ERASE_TEXTS);
}

FlashCommandResult WriteBlock(ScannerLink& link, const JobDevice& device, std::size_t n, std::uint64_t address,
                              const std::uint8_t* data) {
  BuildWriteBlock(link.Out(), n, address, data);
  return Exchange(link, device, WRITE_TEXTS);
}

FlashCommandResult ReadBlock(ScannerLink& link, const JobDevice& device, std::size_t n, std::uint64_t address,
                             std::uint8_t* destination) {
  BuildReadBlock(link.Out(), n, address);
  const FlashCommandResult result = Exchange(link, device, READ_TEXTS);
  if (result == FlashCommandResult::TimedOut) return result;
  // The data starts at byte 4 of the answer. Only a time-out leaves the destination untouched;
  // after a failure at once it receives whatever the input buffer holds, so only Completed vouches
  // for the bytes.
  std::memcpy(destination, link.In().data() + 4, n);
  return result;
}

FlashCommandResult FinishLoading(ScannerLink& link, const JobDevice& device) {
  BuildFinishLoading(link.Out());
  return Exchange(link, device, FINISH_TEXTS);
}

FlashCommandResult FinishDirect(ScannerLink& link, const JobDevice& device, std::uint8_t flag) {
  BuildFinishDirect(link.Out(), flag);
  return Exchange(link, device, FINISH_TEXTS);
}

std::uint8_t QueryDirectState(ScannerLink& link) {
  BuildQueryDirect(link.Out());
  JobDevice device(link);
  if (!device.IsOpen()) {
    link.ReportOpenFailure(MSG_NO_DEVICE, Shown::Log);
    return 1;
  }
  // This goes to the link directly and not through Exchange, so a time-out is told by the return
  // value alone, with no failure text from here.
  if (link.WriteReport(device) == hid::Transfer::TimedOut) return 0xFF;
  if (link.ReadReport(device) == hid::Transfer::TimedOut) return 0xFF;
  return link.In()[2];
}
