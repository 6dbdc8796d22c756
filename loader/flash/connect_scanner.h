#pragma once
#include <optional>

#include "link/scanner_link.h"

// The first step of every flash job: find the scanner and bring it where it
// takes flash commands. Returns Loading, Direct (a ready direct-mode
// device) or none (reason logged).
//
// It lives with the flash commands rather than in the link because it asks a
// direct-mode device its status, which is a flash command.
std::optional<ScannerMode> ConnectScanner(ScannerLink& link);
