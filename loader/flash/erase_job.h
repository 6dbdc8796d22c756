#pragma once
// Erasing the first sector of the loaded database.
#include "link/scanner_link.h"

JobResult EraseLoadedData(ScannerLink& link);

// The whole job: busy, the erase, done or failed, then finished.
JobResult RunEraseJob(ScannerLink& link);
