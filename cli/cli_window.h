#pragma once
// The job report of the command line: each event of a job becomes a
// printed event (job_events.h), in line mode, on a terminal or as JSON.
// Every event is printed when the call returns, in order. A failure's
// keyword, which travels with its text, is the first one since the job's
// busy status, printed as its own event before the failed status.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "cli/job_events.h"
#include "link/job_report.h"

class CliWindow : public JobReport {
 public:
  // `port`: the scanner whose job this is, when there are several.
  explicit CliWindow(Output& out, std::string port = {});
  // Its events to `printer` instead of the one of `out`'s mode.
  CliWindow(Output& out, std::unique_ptr<EventSink> printer) : out_(out), printer_(std::move(printer)) {}

  // The command line's own box and status, as a job's.
  void ShowMessage(std::string_view text) { Message(text); }
  void SetStatus(int status) { Status(static_cast<JobStatus>(status)); }

  int LastStatus() const { return lastStatus_; }
  // The keyword of a failure that no job reported; a failure reported
  // before it takes precedence.
  void SetErrorKeyword(const char* keyword);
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
  // PrintLine as a sink for the device session's lines.
  auto Lines() {
    return [this](std::string_view text) { PrintLine(text); };
  }

 protected:
  void OnText(Shown shown, std::string_view text) override;
  void OnFailure(const char* keyword, std::string_view text, Shown shown) override;
  void OnProgress(int percent) override;
  void OnStatus(JobStatus status) override;
  // In line and JSON mode: "[verify] read-back differs at 0x…, sector 0x…",
  // or "nothing was read back at …" when nothing came back.
  void OnVerifyAddress(std::uint32_t address, bool nothingRead) override;

 private:
  Output& out_;
  std::unique_ptr<EventSink> printer_;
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
