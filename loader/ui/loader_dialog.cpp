/*
 * Holds the loader dialog's behaviour apart from any toolkit: the handlers read and set controls
 * through the job window and start the load or the erase on a thread of its own. Both starts
 * follow one order: refuse while a job runs, disable the controls, reset the percentage, set the
 * finish callback, start the thread.
 */
#include "loader/ui/loader_dialog.h"

#include <cstdio>

#include "loader/convert/load_job.h"
#include "loader/flash/erase_job.h"

std::string FormatLogEntry(const hid::LocalTime& t, std::string_view text) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "-----%04d-%02d-%02d  %02d:%02d:%02d:%03d-----\r\n", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.milliseconds);
  std::string entry = stamp;
  entry.append(text);
  entry += "\r\n\r\n";
  return entry;
}

int StatusBitmap(int status) {
  switch (status) {
    case STATUS_FAILED: return IDB_STATUS_FAILED;
    case STATUS_DONE: return IDB_STATUS_DONE;
    default: return IDB_STATUS_BUSY;
  }
}

void LoaderDialog::OnInitDialog() { check13_ = true; }

void LoaderDialog::OnBrowse(const std::string& pickedPath) { window_.SetControlText(IDC_FILE_EDIT, pickedPath); }

namespace {

// A job's percentage starts from nothing: the last job's 100% beside a
// later failure, or its 31% when the next one starts, would tell a lie.
void ResetProgress(JobWindow& window) { window.SetControlText(IDC_PROGRESS_LABEL, "0%"); }

}  // namespace

void LoaderDialog::OnLoadFile() {
  // One job at a time: the two share the link.
  if (load_.Running() || erase_.Running()) return;
  window_.EnableControl(IDC_LOAD_BUTTON, false);
  window_.EnableControl(IDC_CHECK13, false);
  ResetProgress(window_);
  JobSettings settings;
  settings.listPath = window_.ControlText(IDC_FILE_EDIT);
  // The settings are copied into the job, so ticking the box or editing the path later does not
  // touch a load under way.
  settings.check13 = check13_;
  // Set before the start, so that even a job that ends at once finds the callback that enables its
  // controls again.
  report_.OnEachFinish([this](const JobResult&) {
    window_.EnableControl(IDC_LOAD_BUTTON, true);
    window_.EnableControl(IDC_CHECK13, true);
  });
  if (!load_.Start([this, settings] { RunLoadJob(settings, link_); })) {
    // Without a started job no finish will come, so the controls are given back here.
    window_.EnableControl(IDC_LOAD_BUTTON, true);
    window_.EnableControl(IDC_CHECK13, true);
  }
}

void LoaderDialog::OnEraseLoadedData() {
  if (load_.Running() || erase_.Running()) return;
  window_.EnableControl(IDC_ERASE_BUTTON, false);
  ResetProgress(window_);
  report_.OnEachFinish([this](const JobResult&) { window_.EnableControl(IDC_ERASE_BUTTON, true); });
  if (!erase_.Start([this] { RunEraseJob(link_); })) window_.EnableControl(IDC_ERASE_BUTTON, true);
}

void LoaderDialog::OnCheck13(bool checked) { check13_ = checked; }
