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

namespace {

std::string_view WithoutLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

const char* StatusWord(int status) {
  switch (status) {
    case STATUS_DONE: return "done";
    case STATUS_FAILED: return "failed";
    default: return "busy";  // the lamp shows yellow for every other value
  }
}

}  // namespace

int TerminalColumns(std::FILE* out) {
#ifdef _WIN32
  CONSOLE_SCREEN_BUFFER_INFO info;
  const auto console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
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

void CliWindow::EndProgressLine() {
  if (progressOpen_) std::fputc('\n', out_);
  progressOpen_ = false;
  progressWidth_ = 0;
}

void CliWindow::PrintLine(std::string_view text) {
  EndProgressLine();
  // One event, one line, whatever a path or a text read from a file holds.
  std::fprintf(out_, "%s\n", ShownText(text).c_str());
  std::fflush(out_);
}

void CliWindow::NoteFailureText(std::string_view text) {
  if (!errorKeyword_) errorKeyword_ = FailureKeyword(text);
}

void CliWindow::SetErrorKeyword(const char* keyword) {
  if (!errorKeyword_) errorKeyword_ = keyword;
}

void CliWindow::ReportFailure() {
  if (!terminal_) PrintLine(std::string("[error] ") + (errorKeyword_ ? errorKeyword_ : KEYWORD_FAILED));
  errorKeyword_ = nullptr;
}

void CliWindow::ShowMessage(std::string_view text) {
  NoteFailureText(text);
  text = WithoutLineEnd(text);
  PrintLine(std::string(terminal_ ? "!! " : "[message] ") + std::string(text));
}

void CliWindow::AppendLog(std::string_view text) {
  NoteFailureText(text);
  text = WithoutLineEnd(text);
  PrintLine(std::string(terminal_ ? "" : "[log] ") + std::string(text));
  if (logFollower_) logFollower_(text);
}

void CliWindow::SetStatus(int status) {
  if ((status == STATUS_DONE || status == STATUS_FAILED) && beforeOutcome_) {
    const auto check = std::move(beforeOutcome_);
    beforeOutcome_ = nullptr;
    std::string problem;
    if (!check(problem)) {
      ShowMessage(problem);
      SetErrorKeyword(KEYWORD_CANNOT_WRITE);
      status = STATUS_FAILED;
    }
  }
  lastStatus_ = status;
  if (status == STATUS_BUSY) errorKeyword_ = nullptr;
  if (terminal_ && status == STATUS_BUSY) return;  // the log already says it has started
  if (status == STATUS_FAILED) ReportFailure();
  PrintLine(std::string(terminal_ ? "== " : "[status] ") + StatusWord(status));
}

void CliWindow::SetControlText(int id, std::string_view text) {
  if (id != IDC_PROGRESS_LABEL) return;
  if (!terminal_) {
    PrintLine("[progress] " + std::string(text));
    return;
  }
  // One line that fills up, "[#######.............]  37%", one column
  // short of the terminal's width so that it never wraps. The width is asked
  // at each redraw, so that a resized window is followed.
  const std::size_t width = static_cast<std::size_t>(std::max(TerminalColumns(out_) - 1, 1));
  const std::string padded = std::string(text.size() < 4 ? 4 - text.size() : 0, ' ') + std::string(text);
  std::string line = ProgressBar(std::atoi(std::string(text).c_str()), padded, static_cast<int>(width));
  // Blanks over the end of a longer line drawn before the window got narrower.
  const std::size_t drawn = line.size();
  if (line.size() < std::min(progressWidth_, width)) line.resize(std::min(progressWidth_, width), ' ');
  std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
  progressWidth_ = drawn;
  progressOpen_ = true;
}

std::string CliWindow::ControlText(int) { return {}; }
