#include "loader/flash/flash_commands.h"

#include <cstring>

#include "format/crc16.h"
#include "format/scanner_protocol.h"
#include "link/hid_link.h"
#include "link/job_window.h"
#include "link/messages.h"

namespace {

// Bits 31..0 of the address, most significant byte first, in bytes 3..6.
void PutAddress(std::uint64_t address) {
  for (int i = 0; i < 4; ++i) g_outReport[3 + i] = static_cast<std::uint8_t>(address >> (24 - 8 * i));
}

void PutCrc(std::size_t first, std::size_t last) {
  const std::uint16_t crc = CalcCrc16(g_outReport + first, last - first + 1);
  g_outReport[7] = static_cast<std::uint8_t>(crc >> 8);
  g_outReport[8] = static_cast<std::uint8_t>(crc);
}

// How a command tells of a failed exchange: a log line or a message box.
struct FailureTexts {
  const char* writeTimedOut;
  const char* readTimedOut;
  bool asMessageBox;
};

void Report(const FailureTexts& texts, const char* text) {
  if (texts.asMessageBox) MainWindow().ShowMessage(text);
  else MainWindow().AppendLog(text);
}

FlashCommandResult Exchange(hid::Handle device, hid::Event event, const FailureTexts& texts) {
  const hid::Transfer report = WriteReport(device, event);
  if (report == hid::Transfer::TimedOut) {
    Report(texts, texts.writeTimedOut);
    return FlashCommandResult::TimedOut;
  }
  const hid::Transfer answer = ReadReport(device, event);
  if (answer == hid::Transfer::TimedOut) {
    Report(texts, texts.readTimedOut);
    return FlashCommandResult::TimedOut;
  }
  if (report == hid::Transfer::Failed) return FlashCommandResult::ReportFailed;
  if (answer == hid::Transfer::Failed) return FlashCommandResult::AnswerFailed;
  return FlashCommandResult::Completed;
}

constexpr FailureTexts ERASE_TEXTS = {MSG_ERASE_FAILED, MSG_SPI_ERASE_FAILED, false};
constexpr FailureTexts WRITE_TEXTS = {MSG_WRITE_FAILED, MSG_SPI_WRITE_CHECK_FAILED, false};
constexpr FailureTexts READ_TEXTS = {MSG_READ_FAILED, MSG_SPI_READ_CHECK_FAILED, false};
constexpr FailureTexts FINISH_TEXTS = {MSG_FINISH_FAILED, MSG_VERIFY_FAILED, true};

}  // namespace

FlashCommandResult EraseSector(hid::Handle device, hid::Event event, std::uint64_t address) {
  g_outReport[1] = CMD_ERASE_SECTOR;
  g_outReport[2] = 0x04;
  PutAddress(address);
  g_outReport[7] = ReportSum(g_outReport, 1, 6);
  return Exchange(device, event, ERASE_TEXTS);
}

FlashCommandResult WriteBlock(hid::Handle device, hid::Event event, std::size_t n, std::uint64_t address,
                              const std::uint8_t* data) {
  std::memset(g_outReport, 0, sizeof g_outReport);
  g_outReport[1] = CMD_WRITE_BLOCK;
  g_outReport[2] = static_cast<std::uint8_t>((n + 4) & 0x3F);
  PutAddress(address);
  std::memcpy(g_outReport + 7, data, n);
  g_outReport[7 + n] = ReportSum(g_outReport, 1, 6 + n);
  return Exchange(device, event, WRITE_TEXTS);
}

FlashCommandResult ReadBlock(hid::Handle device, hid::Event event, std::size_t n, std::uint64_t address,
                             std::uint8_t* destination) {
  g_outReport[1] = CMD_READ_BLOCK;
  g_outReport[2] = 0x05;
  PutAddress(address);
  g_outReport[7] = static_cast<std::uint8_t>(n & 0x3F);
  g_outReport[8] = ReportSum(g_outReport, 1, 7);
  const FlashCommandResult result = Exchange(device, event, READ_TEXTS);
  if (result == FlashCommandResult::TimedOut) return result;
  std::memcpy(destination, g_inReport + 4, n);
  return result;
}

FlashCommandResult FinishLoading(hid::Handle device, hid::Event event) {
  g_outReport[1] = CMD_FINISH_LOADING;
  g_outReport[2] = 0x04;
  PutAddress(0);
  PutCrc(1, 6);
  return Exchange(device, event, FINISH_TEXTS);
}

FlashCommandResult FinishDirect(hid::Handle device, hid::Event event, std::uint8_t flag) {
  g_outReport[1] = CMD_FINISH_DIRECT;
  g_outReport[2] = 0x02;
  g_outReport[3] = flag;
  PutCrc(1, 2);  // the flag is not covered
  return Exchange(device, event, FINISH_TEXTS);
}

std::uint8_t QueryDirectState() {
  std::memset(g_outReport, 0, sizeof g_outReport);
  g_outReport[1] = CMD_QUERY_DIRECT;
  g_outReport[2] = 0x04;
  std::memcpy(g_outReport + 3, DIRECT_QUERY_GUARD.data(), DIRECT_QUERY_GUARD.size());
  PutCrc(1, 6);
  JobDevice device;
  if (!device.IsOpen()) {
    ReportOpenFailure(MSG_NO_DEVICE, false);
    return 1;
  }
  if (WriteReport(device.handle(), device.event()) == hid::Transfer::TimedOut) return 0xFF;
  if (ReadReport(device.handle(), device.event()) == hid::Transfer::TimedOut) return 0xFF;
  return g_inReport[2];
}
