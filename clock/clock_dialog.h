#pragma once
// What the clock tool's dialog does, for every toolkit: one visible button
// that starts the set-time job, clicks ignored while it runs.
#include "app/job_thread.h"
#include "clock/resource.h"

inline constexpr char CLOCK_DIALOG_TITLE[] = "Ferrowind";  // replaces the template's caption

class ClockDialog {
 public:
  // The click on "UpdateTime": ignored while a job runs, else the set-time
  // job on the worker.
  void OnUpdateTime();
  bool JobRunning() const { return worker_.Running(); }
  void WaitForJob() { worker_.Join(); }

 private:
  JobThread worker_;
};
