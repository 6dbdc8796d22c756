#pragma once
// The job window of the command line: every event on standard output, in
// order. When standard output is not a terminal each event is one line that
// scripts can read:
//   [log] TEXT   [message] TEXT   [status] busy|done|failed   [progress] N%
//   [error] KEYWORD (before [status] failed: the first failure text's keyword)
// TEXT is the system's text, with a trailing CR LF left off and any other
// control character escaped (ShownText). On a terminal
// the same texts come friendlier, with the progress on one line.
#include <cstdio>
#include <functional>
#include <string>

#include "link/job_window.h"

class CliWindow : public JobWindow {
 public:
  CliWindow(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

  void ShowMessage(std::string_view text) override;
  void AppendLog(std::string_view text) override;
  void SetStatus(int status) override;
  void SetControlText(int id, std::string_view text) override;
  std::string ControlText(int id) override;
  void EnableControl(int, bool) override {}

  int LastStatus() const { return lastStatus_; }
  // The keyword of a failure that no text of the messages table tells of;
  // a failure text shown before it takes precedence.
  void SetErrorKeyword(const char* keyword);
  // In line mode, the `[error] KEYWORD` line (SetStatus(STATUS_FAILED) prints
  // it itself); the keyword is then forgotten.
  void ReportFailure();
  // Any other line (trace, summaries), kept apart from a progress line.
  void PrintLine(std::string_view text);
  bool Terminal() const { return terminal_; }
  // Runs before the job's outcome (done or failed) is printed, once: what
  // must still succeed for it to be done (the flash file saved). A false
  // return prints its problem and makes the outcome a failure, so that the
  // last status line is what the exit status says.
  void BeforeOutcome(std::function<bool(std::string& problem)> check) { beforeOutcome_ = std::move(check); }
  // Called with each log entry (its line end left off) after it is printed.
  void FollowLog(std::function<void(std::string_view)> follower) { logFollower_ = std::move(follower); }
  // PrintLine as a sink for the device session's lines.
  auto Lines() {
    return [this](std::string_view text) { PrintLine(text); };
  }

 private:
  std::function<void(std::string_view)> logFollower_;
  std::function<bool(std::string&)> beforeOutcome_;
  void EndProgressLine();

  std::FILE* out_;
  bool terminal_;
  bool progressOpen_ = false;
  std::size_t progressWidth_ = 0;  // of the progress line drawn last
  void NoteFailureText(std::string_view text);

  const char* errorKeyword_ = nullptr;  // since the job's busy status
  int lastStatus_ = 0;
};

bool StdoutIsTerminal();
// The width of the terminal `out` shows on; COLUMNS or 80 when it cannot be told.
int TerminalColumns(std::FILE* out);
// "[#######.............] TEXT" for `percent`, `columns` wide at most, with
// at most 40 marks; TEXT alone when not even 5 marks fit.
std::string ProgressBar(int percent, std::string_view text, int columns);
