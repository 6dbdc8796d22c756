#include "link/text_command.h"

#include <algorithm>
#include <cstring>

#include "format/scanner_protocol.h"
#include "link/messages.h"

void FillTextCommandReport(ReportBuffer& report, std::string_view text) {
  report[1] = CMD_TEXT;
  report[2] = static_cast<std::uint8_t>(text.size() & 0x3F);
  std::memcpy(report.data() + 3, text.data(), std::min(text.size(), MAX_TEXT_COMMAND));
}

TextCommandResult SendTextCommand(ScannerLink& link, std::string_view text) {
  if (link.FindScanner() != ScannerMode::Normal) return TextCommandResult::NotDelivered;
  const DeviceHandle device(link.Platform(), link.Path(), hid::OpenMode::Plain);
  if (!device.IsOpen()) {
    link.ReportOpenFailure(MSG_NO_DEVICE, Shown::Log);
    return TextCommandResult::NotDelivered;
  }
  FillTextCommandReport(link.Out(), text);
  if (link.WriteReportPlain(device) == hid::Transfer::TimedOut) {
    link.Report().Fail(KEYWORD_SEND_FAILED, MSG_SEND_FAILED);
    return TextCommandResult::NotDelivered;
  }
  if (link.ReadReportPlain(device) == hid::Transfer::TimedOut) {
    link.Report().Fail(KEYWORD_NO_ANSWER, MSG_NO_ANSWER);
    return TextCommandResult::NotDelivered;
  }
  return TextCommandResult::Delivered;
}

SwitchResult EnterLoadingMode(ScannerLink& link) {
  hid::Platform& platform = link.Platform();
  if (SendTextCommand(link, TEXT_ENTER_SET) != TextCommandResult::Delivered) return SwitchResult::NotSwitched;
  platform.Sleep(SWITCH_PAUSE_MS);
  if (SendTextCommand(link, TEXT_SPEC_CODE_FC) != TextCommandResult::Delivered) return SwitchResult::NotSwitched;
  platform.Sleep(SWITCH_PAUSE_MS);
  for (unsigned search = 0; search < SWITCH_SEARCHES; ++search) {
    if (link.FindScanner() == ScannerMode::Loading) return SwitchResult::InLoadingMode;
    platform.Sleep(SWITCH_PAUSE_MS);
  }
  link.Report().Fail(KEYWORD_NO_SCANNER, MSG_NOT_DETECTED);
  return SwitchResult::NotSwitched;
}
