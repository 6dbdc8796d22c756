/*
 * Turns a job's callbacks and a command's own lines into JobEvent values and passes them on
 * synchronously to the sink in printer_. An event only views its text, so the string behind it
 * must live until Print returns. OnFailure and SetErrorKeyword store the first failure, and
 * OnStatus uses it up when the job fails or drops it when a job becomes busy. The free functions
 * measure the terminal and build the progress bar for the printer that redraws it.
 */
#include "cli/cli_window.h"

#include <algorithm>
#include <cstdlib>

#include "cli/shown_text.h"
#include "link/messages.h"
#include "loader/job_status.h"
#include "loader/resource.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

int TerminalColumns(std::FILE* out) {
#ifdef _WIN32
  CONSOLE_SCREEN_BUFFER_INFO info;
  const auto console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
  // Both edges are inclusive, so Left 0 and Right 79 make 80 columns.
  if (GetConsoleScreenBufferInfo(console, &info)) return info.srWindow.Right - info.srWindow.Left + 1;
#else
  winsize size{};
  if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
  const char* columns = std::getenv("COLUMNS");
  const int fromEnvironment = columns ? std::atoi(columns) : 0;
  return fromEnvironment > 0 ? fromEnvironment : 80;
}

std::string ProgressBar(int percent, std::string_view text, int columns) {
  // The 3 columns are the two brackets and the blank: 20 columns and " 37%" leave 13 marks, of
  // which 37 * 13 / 100 = 4 are filled. Rounding down keeps the bar from looking full before 100.
  const int marks = std::min(40, columns - 3 - static_cast<int>(text.size()));
  if (marks < 5) return std::string(text);
  std::string bar = "[" + std::string(static_cast<std::size_t>(marks), '.') + "] " + std::string(text);
  for (int i = 0; i < std::clamp(percent, 0, 100) * marks / 100; ++i) bar[static_cast<std::size_t>(i) + 1] = '#';
  return bar;
}

bool StdoutIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdout)) != 0;
#else
  return isatty(fileno(stdout)) != 0;
#endif
}

CliWindow::CliWindow(Output& out, std::string port) : out_(out), printer_(MakePrinter(out, std::move(port))) {}

void CliWindow::PrintLine(std::string_view text, const char* tag) {
  JobEvent event{JobEvent::Kind::Line, text};
  event.tag = tag;
  printer_->Print(event);
}

void CliWindow::PrintVerify(std::string_view what, std::uint32_t address) {
  JobEvent event{JobEvent::Kind::Verify, what};
  event.address = address;
  printer_->Print(event);
}

void CliWindow::SetErrorKeyword(const char* keyword) {
  if (!errorKeyword_) errorKeyword_ = keyword;
}

void CliWindow::ReportFailure() {
  JobEvent event{JobEvent::Kind::Error, errorText_};
  event.keyword = errorKeyword_ ? errorKeyword_ : KEYWORD_FAILED;
  printer_->Print(event);
  // Cleared after Print, because the event views errorText_.
  errorKeyword_ = nullptr;
  errorText_.clear();
}

void CliWindow::OnText(Shown shown, std::string_view text) {
  JobEvent event{shown == Shown::Log ? JobEvent::Kind::Log : JobEvent::Kind::Message, WithoutLineEnd(text)};
  printer_->Print(event);
}

void CliWindow::OnFailure(const char* keyword, std::string_view text, Shown shown) {
  if (!errorKeyword_) {
    // Later failures still print with their own keyword, but the first one stays the cause. The
    // text is copied, since it is needed again at the failed status, after the caller's view may
    // be gone.
    errorKeyword_ = keyword;
    errorText_ = text;
  }
  JobEvent event{shown == Shown::Log ? JobEvent::Kind::Log : JobEvent::Kind::Message, WithoutLineEnd(text)};
  event.keyword = keyword;
  printer_->Print(event);
}

void CliWindow::OnStatus(JobStatus jobStatus) {
  int status = static_cast<int>(jobStatus);
  if ((status == STATUS_DONE || status == STATUS_FAILED) && beforeOutcome_) {
    // Moved out and reset before the call, so that a second outcome does not run the check again.
    const auto check = std::move(beforeOutcome_);
    beforeOutcome_ = nullptr;
    std::string problem;
    if (!check(problem)) {
      Message(problem);
      // Has no effect when the job already gave a keyword: a failed job whose check fails too
      // keeps its own cause.
      SetErrorKeyword(KEYWORD_CANNOT_WRITE);
      status = STATUS_FAILED;
    }
  }
  lastStatus_ = status;
  if (status == STATUS_BUSY) {
    errorKeyword_ = nullptr;
    errorText_.clear();
  }
  // Comes after the check, whose failure may have just changed the status, and before the status
  // event, so that the keyword precedes the failed line.
  if (status == STATUS_FAILED) ReportFailure();
  JobEvent event{JobEvent::Kind::Status};
  event.number = status;
  printer_->Print(event);
}

void CliWindow::OnProgress(int percent) {
  const std::string text = std::to_string(percent) + "%";
  JobEvent event{JobEvent::Kind::Progress, text};
  event.number = percent;
  printer_->Print(event);
}

void CliWindow::OnVerifyAddress(std::uint32_t address, bool nothingRead) {
  if (!Terminal()) PrintVerify(nothingRead ? "nothing was read back" : "read-back differs", address);
}
