#include "cli/scanner_fleet.h"

#include <cstdlib>

#include "cli/cli_window.h"
#include "cli/text_out.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr char PROGRESS[] = "[progress] ";
constexpr char STATUS[] = "[status] ";
constexpr char LOG[] = "[log] ";

// One column short of the terminal's width, so that no bar wraps and the
// redraw moves up over as many lines as it drew.
std::string Bar(const std::string& port, const std::string& state, int columns) {
  const int percent = state == "done" ? 100 : std::atoi(state.c_str());
  return port + " " +
         ProgressBar(percent, state.empty() ? "0%" : state, columns - 1 - static_cast<int>(port.size()) - 1);
}

}  // namespace

ScannerFleet::ScannerFleet(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {
#ifdef _WIN32
  // The bars are redrawn with the console's escape sequences.
  DWORD mode = 0;
  const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  if (terminal_ && GetConsoleMode(console, &mode)) SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
#endif
}

ScannerFleet::~ScannerFleet() { WaitAll(); }

bool ScannerFleet::Start(const std::string& port, const std::vector<std::string>& args, std::string& error) {
  std::lock_guard<std::mutex> hold(lock_);
  members_.emplace_back();
  Member& member = members_.back();
  member.port = port;
  if (!member.child.Start(args, error)) {
    members_.pop_back();
    return false;
  }
  member.reader = std::thread([this, &member] { Follow(member); });
  return true;
}

void ScannerFleet::Follow(Member& member) {
  std::string line;
  while (member.child.ReadLine(line)) Print(member, line);
  const int status = member.child.Wait();
  std::lock_guard<std::mutex> hold(lock_);
  member.running = false;
  (status == 0 ? done_ : failed_)++;
  if (status != 0 && !member.sawStatus) {
    // It ended before its job could say so (a usage error, a crash).
    ClearBars();
    PrintText(out_, terminal_ ? "%s: failed (exit status %d)\n" : "[%s] [status] failed\n", member.port.c_str(),
              status);
    DrawBars();
  }
  member.bar = status == 0 ? "done" : "failed";
  if (terminal_) {
    ClearBars();
    DrawBars();
  }
  std::fflush(out_);
}

void ScannerFleet::Print(Member& member, const std::string& line) {
  std::lock_guard<std::mutex> hold(lock_);
  if (line.starts_with(STATUS)) member.sawStatus = member.sawStatus || line != "[status] busy";
  if (!terminal_) {
    PrintText(out_, "[%s] %s\n", member.port.c_str(), line.c_str());
    std::fflush(out_);
    return;
  }
  ClearBars();
  if (line.starts_with(PROGRESS)) {
    member.bar = line.substr(sizeof PROGRESS - 1);
  } else if (line.starts_with(STATUS)) {
    if (line != "[status] busy") member.bar = line.substr(sizeof STATUS - 1);
  } else {
    // The job's log lines as a terminal shows them: without their tag.
    const std::string text = line.starts_with(LOG) ? line.substr(sizeof LOG - 1) : line;
    PrintText(out_, "%s: %s\n", member.port.c_str(), text.c_str());
  }
  DrawBars();
  std::fflush(out_);
}

void ScannerFleet::ClearBars() {
  if (!terminal_ || barsDrawn_ == 0) return;
  PrintText(out_, "\x1b[%uF\x1b[J", barsDrawn_);  // up to the first bar, then clear below
  barsDrawn_ = 0;
}

void ScannerFleet::DrawBars() {
  if (!terminal_) return;
  const int columns = TerminalColumns(out_);
  for (const Member& member : members_) PrintText(out_, "%s\n", Bar(member.port, member.bar, columns).c_str());
  barsDrawn_ = static_cast<unsigned>(members_.size());
}

bool ScannerFleet::Running(const std::string& port) {
  std::lock_guard<std::mutex> hold(lock_);
  for (const Member& member : members_)
    if (member.port == port && member.running) return true;
  return false;
}

void ScannerFleet::WaitAll() {
  for (Member& member : members_)
    if (member.reader.joinable()) member.reader.join();
}

unsigned ScannerFleet::Done() {
  std::lock_guard<std::mutex> hold(lock_);
  return done_;
}

unsigned ScannerFleet::Failed() {
  std::lock_guard<std::mutex> hold(lock_);
  return failed_;
}

void ScannerFleet::PrintCount() {
  std::lock_guard<std::mutex> hold(lock_);
  PrintText(out_, "[all] %u done, %u failed\n", done_, failed_);
  std::fflush(out_);
}
