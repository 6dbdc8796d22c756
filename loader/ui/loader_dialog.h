#pragma once
// What the loader dialog does, written once for every toolkit. The Win32 and
// the Qt dialog build the controls of template 102, bind them to these
// handlers and carry the job window's calls to their GUI thread.
#include <string>
#include <string_view>

#include "app/job_thread.h"
#include "app/job_window.h"
#include "app/window_report.h"
#include "link/platform.h"
#include "link/scanner_link.h"
#include "loader/job_status.h"
#include "loader/resource.h"

// The file picker's choices: text files, .fw files, all files, then
// comma-separated lists and workbooks.
inline constexpr char FILE_DIALOG_FILTER[] =
    "(*.txt)|*.txt|(*.fw)|*.fw|所有文件(*.*)|*.*|(*.csv)|*.csv|(*.xlsx *.ods)|*.xlsx;*.ods||";
inline constexpr char FILE_DIALOG_DEFAULT_EXTENSION[] = "txt";

// One log entry: "-----2024-03-05  14:07:09:042-----\r\n", the text, "\r\n\r\n".
std::string FormatLogEntry(const hid::LocalTime& time, std::string_view text);

// The lamp's bitmap for a status value: red, green, or yellow for
// every other value.
int StatusBitmap(int status);

class LoaderDialog {
 public:
  // The jobs run on `platform`, each report of theirs traced to `trace` (if any).
  LoaderDialog(JobWindow& window, hid::Platform& platform, std::function<void(const std::string&)> trace = {})
      : window_(window), platform_(platform), link_(platform, LOADER_PROFILE, report_) {
    link_.SetTrace(std::move(trace));
  }
  hid::Platform& Platform() { return platform_; }

  // The dialog's start: the 13-digit rule on (the toolkit ticks its box).
  void OnInitDialog();
  // A path picked in the file dialog (nothing happens on cancel).
  void OnBrowse(const std::string& pickedPath);
  void OnLoadFile();
  void OnEraseLoadedData();
  void OnCheck13(bool checked);

  bool JobRunning() const { return load_.Running() || erase_.Running(); }
  // For a close asked for while a job runs: the dialog keeps handling the
  // worker's messages until JobRunning() turns false, then closes.
  void WaitForJobs() {
    load_.Join();
    erase_.Join();
  }

 private:
  JobWindow& window_;
  hid::Platform& platform_;
  bool check13_ = true;  // what the 13-digit box holds; a load starts with it
  WindowReport report_{window_, IDC_PROGRESS_LABEL};
  // One link for the dialog's jobs, which run one at a time: a job's
  // reports start from the bytes the one before left in its buffers.
  ScannerLink link_;
  JobThread load_;
  JobThread erase_;
};
