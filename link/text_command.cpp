#include "link/text_command.h"

#include <algorithm>
#include <cstring>

#include "format/scanner_protocol.h"
#include "link/hid_link.h"
#include "link/job_window.h"
#include "link/messages.h"

void FillTextCommandReport(std::string_view text) {
  g_outReport[1] = CMD_TEXT;
  g_outReport[2] = static_cast<std::uint8_t>(text.size() & 0x3F);
  std::memcpy(g_outReport + 3, text.data(), std::min(text.size(), MAX_TEXT_COMMAND));
}

TextCommandResult SendTextCommand(std::string_view text) {
  if (FindScanner() != FIND_NORMAL) {
    CloseDeviceHandles();
    return TextCommandResult::NotDelivered;
  }
  const hid::Handle device = hid::ThePlatform().Open(g_devicePath, hid::OpenMode::Sync);
  if (device == hid::INVALID_HANDLE) {
    ReportOpenFailure(MSG_NO_DEVICE, false);
    CloseDeviceHandles();
    return TextCommandResult::NotDelivered;
  }
  FillTextCommandReport(text);
  if (WriteReportSync(device) == hid::Transfer::TimedOut) {
    MainWindow().AppendLog(MSG_SEND_FAILED);
    CloseDeviceHandles(device);
    return TextCommandResult::NotDelivered;
  }
  if (ReadReportSync(device) == hid::Transfer::TimedOut) {
    MainWindow().AppendLog(MSG_NO_ANSWER);
    CloseDeviceHandles(device);
    return TextCommandResult::NotDelivered;
  }
  CloseDeviceHandles(device);
  return TextCommandResult::Delivered;
}

SwitchResult EnterLoadingMode() {
  hid::Platform& platform = hid::ThePlatform();
  if (SendTextCommand(TEXT_ENTER_SET) != TextCommandResult::Delivered) return SwitchResult::NotSwitched;
  platform.Sleep(SWITCH_PAUSE_MS);
  if (SendTextCommand(TEXT_SPEC_CODE_FC) != TextCommandResult::Delivered) return SwitchResult::NotSwitched;
  platform.Sleep(SWITCH_PAUSE_MS);
  for (unsigned search = 0; search < SWITCH_SEARCHES; ++search) {
    if (FindScanner() == FIND_TARGET) return SwitchResult::InLoadingMode;
    platform.Sleep(SWITCH_PAUSE_MS);
  }
  MainWindow().AppendLog(MSG_NOT_DETECTED);
  return SwitchResult::NotSwitched;
}
