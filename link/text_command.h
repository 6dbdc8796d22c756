#pragma once
// Text commands to a normal-mode scanner, and its switch into loading mode.
#include <string_view>

#include "link/scanner_link.h"

// Fills the text-command report into `report`: 'K', the length masked to 6
// bits, then at most 61 bytes of the text. The bytes behind it keep what the
// buffer held.
void FillTextCommandReport(ReportBuffer& report, std::string_view text);

enum class TextCommandResult {
  Delivered,     // written and answered (an answer that failed at once counts)
  NotDelivered,  // no scanner in normal mode, no handle, or a time-out (logged)
};

// Finds the scanner in normal mode and delivers one text command over a
// plain handle.
TextCommandResult SendTextCommand(ScannerLink& link, std::string_view text);

enum class SwitchResult {
  InLoadingMode,  // found again in loading mode
  NotSwitched,    // a text command was not delivered, or the scanner never came back
};

// "%%EnterSet", "%%SpecCodeFC", then up to 600 searches 100 ms apart until
// the scanner is back in loading mode.
SwitchResult EnterLoadingMode(ScannerLink& link);

inline constexpr unsigned SWITCH_PAUSE_MS = 100;
inline constexpr unsigned SWITCH_SEARCHES = 600;
