#pragma once
// Erasing the first sector of the loaded database.

enum class JobResult {
  Done,
  Failed,  // the reason has been logged
};

JobResult EraseLoadedData();

// The worker: lamp busy, the erase, lamp done or failed, button 1017 enabled.
unsigned EraseThreadProc(void* parameter);
