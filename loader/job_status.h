#pragma once
// The job statuses as the dialog's job window takes them (JobWindow::SetStatus),
// and so what its lamp shows.
#include "link/job_report.h"

inline constexpr int STATUS_FAILED = static_cast<int>(JobStatus::Failed);  // red
inline constexpr int STATUS_DONE = static_cast<int>(JobStatus::Done);      // green
inline constexpr int STATUS_BUSY = static_cast<int>(JobStatus::Busy);      // yellow
