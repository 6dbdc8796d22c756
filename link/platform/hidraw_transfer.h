#pragma once
// One report each way on a non-blocking file descriptor, bounded by a
// time-out with poll(). Kept apart from the hidraw platform so that the
// bounds can be exercised on any descriptor (a socket pair in the tests).
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "link/platform.h"

namespace hid::hidraw {

struct TransferResult {
  Transfer outcome = Transfer::Failed;
  int error = 0;          // errno for Failed, ETIMEDOUT for TimedOut, 0 when completed
  std::size_t bytes = 0;  // bytes moved when completed
};

// Writes the whole report (byte 0 the report ID). A short write fails.
TransferResult WriteReportBounded(int fd, const std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs);

// How the node's reports arrive, and which of them the reader wants.
struct ReadShape {
  // hidraw delivers an unnumbered report without an ID byte; the caller
  // expects byte 0 to be the (zero) ID, as on Windows.
  bool prependZeroId = false;
  // Reports whose ID is not in the set belong to another collection of the
  // same node: they are dropped and the wait goes on within the same
  // time-out. nullptr takes every report.
  const std::bitset<256>* acceptedIds = nullptr;
};

// Reads one report (byte 0 the report ID) into `data`, at most `length`
// bytes. `data` is written only with the report that is returned.
TransferResult ReadReportBounded(int fd, std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs,
                                 const ReadShape& shape);

}  // namespace hid::hidraw
