#pragma once
// The clock tool's one job: send the computer's local time to the scanner.
#include "link/platform.h"
#include "link/scanner_link.h"

// Finds the scanner, sends the time in the form its mode takes ("%%SpecCode88"
// and 14 digits to a direct-mode scanner, the binary 'b' report to a
// normal-mode one), and waits for one answer. A year that the form cannot
// carry (the binary form's byte holds 2000 to 2255) is refused before
// anything is sent. Every failure is shown in a message box; success is
// silent. `sent` receives the time sent; it is meaningful only when the job
// is done.
JobResult SetScannerTime(ScannerLink& link, hid::LocalTime& sent);
