#include "cli/scanner_fleet.h"

#include <cstdlib>
#include <system_error>
#include <vector>

#include "cli/shown_text.h"
#include "cli/text_out.h"
#include "loader/job_status.h"

#ifdef _WIN32
#include <windows.h>
#endif

// The bars of a terminal, one per scanner, under the jobs' lines; all of it
// under the output's lock.
class FleetBoard {
 public:
  explicit FleetBoard(Output& out) : out_(out) {
#ifdef _WIN32
    // The bars are redrawn with the console's escape sequences.
    DWORD mode = 0;
    const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    if (GetConsoleMode(console, &mode)) SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
#endif
  }

  void Add(const std::string& port) {
    std::lock_guard<std::mutex> hold(out_.lock);
    ClearBars();
    bars_.push_back({port, ""});
    DrawBars();
  }
  // A line above the bars.
  void Line(const std::string& text) {
    std::lock_guard<std::mutex> hold(out_.lock);
    ClearBars();
    PrintText(out_.file, "%s\n", text.c_str());
    DrawBars();
  }
  // What the port's bar shows: "37%", "done", "failed".
  void Set(const std::string& port, std::string state) {
    std::lock_guard<std::mutex> hold(out_.lock);
    for (Bar& bar : bars_)
      if (bar.port == port) bar.state = std::move(state);
    ClearBars();
    DrawBars();
  }

 private:
  struct Bar {
    std::string port;
    std::string state;
  };
  void ClearBars() {
    if (drawn_ == 0) return;
    PrintText(out_.file, "\x1b[%uF\x1b[J", drawn_);  // up to the first bar, then clear below
    drawn_ = 0;
  }
  // One column short of the terminal's width, so that no bar wraps and the
  // redraw moves up over as many lines as it drew.
  void DrawBars() {
    const int columns = TerminalColumns(out_.file);
    for (const Bar& bar : bars_) {
      const int percent = bar.state == "done" ? 100 : std::atoi(bar.state.c_str());
      const std::string shown = ShownText(bar.port);
      PrintText(
          out_.file, "%s %s\n", shown.c_str(),
          ProgressBar(percent, bar.state.empty() ? "0%" : bar.state, columns - 1 - static_cast<int>(shown.size()) - 1)
              .c_str());
    }
    drawn_ = static_cast<unsigned>(bars_.size());
    std::fflush(out_.file);
  }

  Output& out_;
  std::vector<Bar> bars_;
  unsigned drawn_ = 0;
};

namespace {

// One scanner's job on the board: the progress and the outcome on its bar,
// every other event above the bars, after its port.
class BoardPrinter : public EventSink {
 public:
  BoardPrinter(FleetBoard& board, std::string port) : board_(board), port_(std::move(port)) {}
  void Print(const JobEvent& event) override {
    switch (event.kind) {
      case JobEvent::Kind::Progress: return board_.Set(port_, std::string(event.text));
      case JobEvent::Kind::Status:
        if (event.number == STATUS_DONE || event.number == STATUS_FAILED)
          board_.Set(port_, event.number == STATUS_DONE ? "done" : "failed");
        return;
      case JobEvent::Kind::Log: return board_.Line(ShownText(port_) + ": " + ShownText(event.text));
      default: return board_.Line(ShownText(port_) + ": " + EventLine(event));
    }
  }

 private:
  FleetBoard& board_;
  std::string port_;
};

}  // namespace

ScannerFleet::ScannerFleet(Output& out) : out_(out) {
  if (out.mode == OutputMode::Terminal) board_ = std::make_unique<FleetBoard>(out);
}

ScannerFleet::~ScannerFleet() { WaitAll(); }

void ScannerFleet::Start(const std::string& port, Job job) {
  std::lock_guard<std::mutex> hold(lock_);
  members_.emplace_back();
  Member& member = members_.back();
  member.port = port;
  if (board_) {
    board_->Add(port);
    member.window = std::make_unique<CliWindow>(out_, std::make_unique<BoardPrinter>(*board_, port));
  } else {
    member.window = std::make_unique<CliWindow>(out_, port);
  }
  try {
    member.thread = std::thread([this, &member, job = std::move(job)] { Ended(member, job(*member.window)); });
  } catch (const std::system_error& error) {
    member.window->ShowMessage(std::string("cannot start a job for this scanner: ") + error.what());
    member.running = false;
    member.window->SetStatus(STATUS_FAILED);
    ++failed_;
  }
}

void ScannerFleet::Ended(Member& member, bool done) {
  const int status = member.window->LastStatus();
  // A job that ended before it could tell its outcome fails here, visibly.
  if (!done && status != STATUS_FAILED) member.window->SetStatus(STATUS_FAILED);
  std::lock_guard<std::mutex> hold(lock_);
  member.running = false;
  (done ? done_ : failed_)++;
}

bool ScannerFleet::PrintAbove(std::string_view text) {
  if (!board_) return false;
  board_->Line(ShownText(text));
  return true;
}

bool ScannerFleet::Running(const std::string& port) {
  std::lock_guard<std::mutex> hold(lock_);
  for (const Member& member : members_)
    if (member.port == port && member.running) return true;
  return false;
}

void ScannerFleet::WaitAll() {
  for (Member& member : members_)
    if (member.thread.joinable()) member.thread.join();
}

unsigned ScannerFleet::Done() {
  std::lock_guard<std::mutex> hold(lock_);
  return done_;
}

unsigned ScannerFleet::Failed() {
  std::lock_guard<std::mutex> hold(lock_);
  return failed_;
}

void ScannerFleet::PrintCount(CliWindow& window) {
  std::lock_guard<std::mutex> hold(lock_);
  window.PrintLine("[all] " + std::to_string(done_) + " done, " + std::to_string(failed_) + " failed");
}
