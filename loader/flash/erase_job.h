#pragma once
// Erasing the first sector of the loaded database.

enum class JobResult {
  Done,
  Failed,  // the reason has been logged
};

JobResult EraseLoadedData();

// The whole job: lamp busy, the erase, lamp done or failed, the erase
// button enabled again.
void RunEraseJob();
