#pragma once
// Text commands to a normal-mode scanner, and its switch into loading mode.
#include <string_view>

// Fills the text-command report into g_outReport: 'K', the length masked to
// 6 bits, then at most 61 bytes of the text. The bytes behind it keep what
// the buffer held.
void FillTextCommandReport(std::string_view text);

// Finds the scanner in normal mode and delivers one text command over a
// plain (not overlapped) handle. Returns true when it failed.
bool SendTextCommand(std::string_view text);

// "%%EnterSet", "%%SpecCodeFC", then up to 600 searches 100 ms apart until
// the scanner is back in loading mode. Returns true on success.
bool EnterLoadingMode();

inline constexpr unsigned SWITCH_PAUSE_MS = 100;
inline constexpr unsigned SWITCH_SEARCHES = 600;
