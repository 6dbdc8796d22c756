#pragma once
#include <cstdint>

// The first step of both flash jobs: find the scanner and bring it where it
// takes flash commands. Returns FIND_TARGET (loading mode), FIND_DIRECT (a
// ready direct-mode device) or FIND_NONE (reason logged).
//
// It lives with the flash commands rather than in the link because it asks a
// direct-mode device its status, which is a flash command.
std::uint8_t ConnectScanner();
