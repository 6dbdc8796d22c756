#pragma once
// Jobs on many scanners at once, in this process: one thread per scanner,
// each with a job window of its own whose events carry the scanner's port.
// Line mode puts the port in front of each line, "[v2] [progress] 40%"; JSON
// puts it into each object; a terminal shows one progress bar per scanner,
// with the jobs' other lines above the bars.
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "cli/cli_window.h"
#include "cli/job_events.h"

class FleetBoard;

class ScannerFleet {
 public:
  // A scanner's job, run on its own thread with its own window; true when done.
  using Job = std::function<bool(CliWindow& window)>;

  explicit ScannerFleet(Output& out);
  ~ScannerFleet();  // waits for every job
  ScannerFleet(const ScannerFleet&) = delete;
  ScannerFleet& operator=(const ScannerFleet&) = delete;

  // Runs `job` for the scanner on `port`. A thread that cannot start fails
  // that scanner, said on its own line, and counts.
  void Start(const std::string& port, Job job);
  bool Running(const std::string& port);
  // A line of no scanner's job, above the bars on a terminal; false where
  // there are no bars (the caller prints it as any other line).
  bool PrintAbove(std::string_view text);
  void WaitAll();

  unsigned Done();
  unsigned Failed();
  // "[all] 3 done, 0 failed"
  void PrintCount(CliWindow& window);

 private:
  struct Member {
    std::string port;
    std::unique_ptr<CliWindow> window;
    std::thread thread;
    bool running = true;
  };
  void Ended(Member& member, bool done);

  Output& out_;
  std::unique_ptr<FleetBoard> board_;  // on a terminal
  std::mutex lock_;
  std::list<Member> members_;
  unsigned done_ = 0;
  unsigned failed_ = 0;
};
