#pragma once
// The clock tool's one job: send the computer's local time to the scanner.
#include "link/platform.h"

// How a set-time job ended.
enum class TimeSetResult {
  Set,            // the scanner answered the time
  NoScanner,      // none found in a mode that takes the time
  NotOpened,      // found, but its path could not be opened
  WriteTimedOut,  // the report never went out
  NoAnswer,       // the report went out, no answer came in time
  ScannerLeft,    // a transfer failed at once: the scanner went after it was found
  BadClock,       // the computer's year does not fit the report; nothing was sent
};

struct TimeSet {
  TimeSetResult result = TimeSetResult::NoScanner;
  hid::LocalTime time{};  // what was sent; meaningful only when result is Set
};

// Finds the scanner, sends the time in the form its mode takes ("%%SpecCode88"
// and 14 digits to a direct-mode scanner, the binary 'b' report to a
// normal-mode one), and waits for one answer. A year that the form cannot
// carry (the binary form's byte holds 2000 to 2255) is refused before
// anything is sent. Every failure is shown in a message box; success is
// silent.
TimeSet SetScannerTime();
