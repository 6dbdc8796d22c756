#include "clock/set_time.h"

#include <cstdio>
#include <string>

#include "format/scanner_protocol.h"
#include "link/hid_link.h"
#include "link/job_window.h"
#include "link/text_command.h"
#include "link/messages.h"

namespace {

void FillTextTimeReport(const hid::LocalTime& now) {
  std::string text = TEXT_SET_CLOCK_PREFIX;  // sent as it stands: both percent signs go out
  char digits[32];
  std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d", now.year, now.month, now.day, now.hour, now.minute,
                now.second);
  text += digits;
  FillTextCommandReport(text);
}

void FillBinaryTimeReport(const hid::LocalTime& now) {
  g_outReport[1] = CMD_BINARY_TIME;
  g_outReport[2] = 0x01;
  g_outReport[3] = static_cast<std::uint8_t>(now.year + 0x30);
  g_outReport[4] = static_cast<std::uint8_t>(now.month);
  g_outReport[5] = static_cast<std::uint8_t>(now.day);
  g_outReport[6] = static_cast<std::uint8_t>(now.hour);
  g_outReport[7] = static_cast<std::uint8_t>(now.minute);
  g_outReport[8] = static_cast<std::uint8_t>(now.second);
  g_outReport[9] = static_cast<std::uint8_t>(now.dayOfWeek);
}

}  // namespace

TimeSet SetScannerTime() {
  JobWindow& window = MainWindow();
  const std::uint8_t found = FindScanner();
  if (found == FIND_NONE) {
    window.ShowMessage(MSG_NOT_FOUND);
    CloseDeviceHandles();
    return {TimeSetResult::NoScanner};
  }
  JobDevice device;  // the event is made before the handle is tested
  if (!device.IsOpen()) {
    ReportOpenFailure(MSG_NO_EQUIPMENT, true);
    CloseDeviceHandles();
    return {TimeSetResult::NotOpened};
  }
  const hid::LocalTime now = hid::ThePlatform().Now();
  // The year byte would wrap (1999 as 2255, 2256 as 2000): a scanner set
  // to a wrong year is worse than one not set.
  const int firstYear = found == FIND_DIRECT ? 0 : 2000, lastYear = found == FIND_DIRECT ? 9999 : 2255;
  if (now.year < firstYear || now.year > lastYear) {
    char shown[48];
    std::snprintf(shown, sizeof shown, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    window.ShowMessage(FillInMessage(MSG_CLOCK_OUT_OF_RANGE, {shown, firstYear, lastYear}));
    return {TimeSetResult::BadClock};
  }
  if (found == FIND_DIRECT) FillTextTimeReport(now);
  else FillBinaryTimeReport(now);

  const hid::Transfer report = WriteReport(device.handle(), device.event());
  if (report == hid::Transfer::TimedOut) return {TimeSetResult::WriteTimedOut};
  const hid::Transfer answer = ReadReport(device.handle(), device.event());
  if (answer == hid::Transfer::TimedOut) {
    window.ShowMessage(MSG_CHECK_FAILED);
    return {TimeSetResult::NoAnswer};
  }
  // A transfer that failed at once means the scanner left after it was
  // found: the time never got there, and silence would pass for success.
  if (report == hid::Transfer::Failed || answer == hid::Transfer::Failed) {
    window.ShowMessage(MSG_NO_EQUIPMENT);
    window.ShowMessage(MSG_CHECK_FAILED);
    device.CloseThroughLink();
    return {TimeSetResult::ScannerLeft};
  }
  device.CloseThroughLink();
  return {TimeSetResult::Set, now};
}
