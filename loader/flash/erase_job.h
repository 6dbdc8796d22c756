#pragma once
// Erasing the first sector of the loaded database.

// Returns true when the job failed (reason logged).
bool EraseLoadedData();

// The worker: lamp busy, the erase, lamp done or failed, button 1017 enabled.
unsigned EraseThreadProc(void* parameter);
