#pragma once
// What the clock tool's dialog does, for every toolkit: one visible button
// that starts the set-time job, clicks ignored while it runs.
#include <functional>
#include <string>

#include "app/job_thread.h"
#include "app/window_report.h"
#include "clock/resource.h"
#include "link/scanner_link.h"

inline constexpr char CLOCK_DIALOG_TITLE[] = "Ferrowind";  // replaces the template's caption

class ClockDialog {
 public:
  // The job reports to `window` and runs on `platform`, each report traced
  // to `trace` (if any).
  ClockDialog(JobWindow& window, hid::Platform& platform, std::function<void(const std::string&)> trace = {})
      : report_(window, 0), link_(platform, CLOCK_PROFILE, report_) {
    link_.SetTrace(std::move(trace));
  }

  // The click on "UpdateTime": ignored while a job runs, else the set-time
  // job on the worker.
  void OnUpdateTime();
  bool JobRunning() const { return worker_.Running(); }
  void WaitForJob() { worker_.Join(); }

 private:
  WindowReport report_;
  ScannerLink link_;  // the dialog's jobs', one after another
  JobThread worker_;
};
