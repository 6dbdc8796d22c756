#include "clock/set_time.h"

#include <cstdio>
#include <string>

#include "format/scanner_protocol.h"
#include "link/messages.h"
#include "link/text_command.h"

namespace {

void FillTextTimeReport(ReportBuffer& report, const hid::LocalTime& now) {
  std::string text = TEXT_SET_CLOCK_PREFIX;  // sent as it stands: both percent signs go out
  char digits[32];
  std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d", now.year, now.month, now.day, now.hour, now.minute,
                now.second);
  text += digits;
  FillTextCommandReport(report, text);
}

void FillBinaryTimeReport(ReportBuffer& report, const hid::LocalTime& now) {
  report[1] = CMD_BINARY_TIME;
  report[2] = 0x01;
  report[3] = static_cast<std::uint8_t>(now.year + 0x30);
  report[4] = static_cast<std::uint8_t>(now.month);
  report[5] = static_cast<std::uint8_t>(now.day);
  report[6] = static_cast<std::uint8_t>(now.hour);
  report[7] = static_cast<std::uint8_t>(now.minute);
  report[8] = static_cast<std::uint8_t>(now.second);
  report[9] = static_cast<std::uint8_t>(now.dayOfWeek);
}

}  // namespace

JobResult SetScannerTime(ScannerLink& link, hid::LocalTime& sent) {
  JobReport& report = link.Report();
  const std::optional<ScannerMode> found = link.FindScanner();
  if (!found) {
    report.Fail(KEYWORD_NO_SCANNER, MSG_NOT_FOUND, Shown::Box);
    return report.Failed(KEYWORD_NO_SCANNER);
  }
  JobDevice device(link);  // the wait is made before the handle is tested
  if (!device.IsOpen()) {
    link.ReportOpenFailure(MSG_NO_EQUIPMENT, Shown::Box);
    return report.Failed(KEYWORD_NO_SCANNER);
  }
  const hid::LocalTime now = link.Platform().Now();
  // The year byte would wrap (1999 as 2255, 2256 as 2000): a scanner set
  // to a wrong year is worse than one not set.
  const bool direct = found == ScannerMode::Direct;
  const int firstYear = direct ? 0 : 2000, lastYear = direct ? 9999 : 2255;
  if (now.year < firstYear || now.year > lastYear) {
    char shown[48];
    std::snprintf(shown, sizeof shown, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    report.Fail(KEYWORD_BAD_CLOCK, FillInMessage(MSG_CLOCK_OUT_OF_RANGE, {shown, firstYear, lastYear}), Shown::Box);
    return report.Failed(KEYWORD_BAD_CLOCK);
  }
  if (direct) FillTextTimeReport(link.Out(), now);
  else FillBinaryTimeReport(link.Out(), now);

  const hid::Transfer out = link.WriteReport(device);
  if (out == hid::Transfer::TimedOut) return report.Failed(KEYWORD_TIMEOUT);
  const hid::Transfer answer = link.ReadReport(device);
  if (answer == hid::Transfer::TimedOut) {
    report.Fail(KEYWORD_VERIFY_FAILED, MSG_CHECK_FAILED, Shown::Box);
    return report.Failed(KEYWORD_TIMEOUT);
  }
  // A transfer that failed at once means the scanner left after it was
  // found: the time never got there, and silence would pass for success.
  if (out == hid::Transfer::Failed || answer == hid::Transfer::Failed) {
    report.Fail(KEYWORD_NO_SCANNER, MSG_NO_EQUIPMENT, Shown::Box);
    report.Fail(KEYWORD_VERIFY_FAILED, MSG_CHECK_FAILED, Shown::Box);
    device.Close();
    return report.Failed(KEYWORD_NO_SCANNER);
  }
  device.Close();
  sent = now;
  return JobResult::Done();
}
