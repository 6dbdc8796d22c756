#include "cli/cli_window.h"

#include <cstdlib>

#include "link/messages.h"
#include "loader/resource.h"

#ifdef _WIN32
#include <io.h>
#else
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
}

void CliWindow::PrintLine(std::string_view text) {
  EndProgressLine();
  std::fprintf(out_, "%.*s\n", static_cast<int>(text.size()), text.data());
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
  ++messages_;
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
  // One line that fills up: "[#######.............]  37%"
  const int percent = std::atoi(std::string(text).c_str());
  std::string bar(40, '.');
  for (int i = 0; i < percent * 40 / 100; ++i) bar[static_cast<std::size_t>(i)] = '#';
  std::fprintf(out_, "\r[%s] %4.*s", bar.c_str(), static_cast<int>(text.size()), text.data());
  std::fflush(out_);
  progressOpen_ = true;
}

std::string CliWindow::ControlText(int id) { return id == IDC_FILE_EDIT ? path_ : std::string(); }
