#pragma once
// A job's report shown on a dialog: each event onto the control the dialog
// has always used for it, through the dialog's job window. Log lines go to
// the log pane, boxes to message boxes, a failure where its text is shown,
// the percentage to the progress label ("37%"), the status to the lamp; the
// dialog's own `finished` runs last (it enables its buttons again).
#include <functional>
#include <string>

#include "app/job_window.h"
#include "link/job_report.h"

class WindowReport : public JobReport {
 public:
  // `progressLabel`: the control that shows the percentage; 0 for none.
  WindowReport(JobWindow& window, int progressLabel) : window_(window), progressLabel_(progressLabel) {}

  // What the dialog does when a job has ended; set before the job starts.
  void OnEachFinish(std::function<void(const JobResult&)> finished) { finished_ = std::move(finished); }

 protected:
  void OnText(Shown shown, std::string_view text) override {
    switch (shown) {
      case Shown::Log: window_.AppendLog(text); break;
      case Shown::Box: window_.ShowMessage(text); break;
      case Shown::UnownedBox: window_.ShowUnownedMessage(text); break;
    }
  }
  void OnFailure(const char*, std::string_view text, Shown shown) override { OnText(shown, text); }
  void OnProgress(int percent) override {
    if (progressLabel_) window_.SetControlText(progressLabel_, std::to_string(percent) + "%");
  }
  void OnStatus(JobStatus status) override { window_.SetStatus(static_cast<int>(status)); }
  void OnFinished(const JobResult& result) override {
    if (finished_) finished_(result);
  }

 private:
  JobWindow& window_;
  int progressLabel_;
  std::function<void(const JobResult&)> finished_;
};
