/*
 * Ends the process, flushing stdio first because _Exit may not.
 */
#include "app/end_process.h"

#include <cstdio>
#include <cstdlib>

void EndProcessNow(int exitCode) {
  std::fflush(nullptr);
  std::_Exit(exitCode);
}
