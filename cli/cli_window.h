#pragma once
// The job window of the command line: each call of a job becomes a typed
// event (job_events.h), printed in line mode, on a terminal or as JSON.
// Every event is printed when the call returns, in order. A failure's
// keyword is the first failure text's since the job's busy status, printed
// as its own event before the failed status.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "cli/job_events.h"
#include "link/job_window.h"

class CliWindow : public JobWindow {
 public:
  // `port`: the scanner whose job this is, when there are several.
  explicit CliWindow(Output& out, std::string port = {});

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
  // The keyword of the failure text just shown, told more exactly by what
  // followed it (校验失败! with nothing read back: scanner-gone).
  void ReplaceErrorKeyword(const char* keyword) { errorKeyword_ = keyword; }
  // The `[error] KEYWORD` event (SetStatus(STATUS_FAILED) sends it itself);
  // the keyword is then forgotten.
  void ReportFailure();
  // Any other line (trace, summaries): "[TAG] TEXT" or a plain text; a
  // plain text of a known kind (JSON's) with `tag`.
  void PrintLine(std::string_view text, const char* tag = nullptr);
  // "[verify] WHAT at 0x…, sector 0x…".
  void PrintVerify(std::string_view what, std::uint32_t address);
  bool Terminal() const { return out_.mode == OutputMode::Terminal; }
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
  void NoteFailureText(std::string_view text);

  Output& out_;
  std::unique_ptr<EventSink> printer_;
  std::function<void(std::string_view)> logFollower_;
  std::function<bool(std::string&)> beforeOutcome_;
  const char* errorKeyword_ = nullptr;  // since the job's busy status
  std::string errorText_;               // the text that gave it, if any
  int lastStatus_ = 0;
};

bool StdoutIsTerminal();
// The width of the terminal `out` shows on; COLUMNS or 80 when it cannot be told.
int TerminalColumns(std::FILE* out);
// "[#######.............] TEXT" for `percent`, `columns` wide at most, with
// at most 40 marks; TEXT alone when not even 5 marks fit.
std::string ProgressBar(int percent, std::string_view text, int columns);
