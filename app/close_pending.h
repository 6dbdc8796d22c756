#pragma once
// The sign that a close was taken while a job runs: the dialog stays up until
// the job has ended (the worker still reports to it), and its title says so.
inline constexpr char CLOSE_PENDING_TITLE_SUFFIX[] = " - 任务结束后关闭";
