#pragma once
// Jobs on many scanners at once, each in a child process of its own started
// with --port (the link's state is process-wide, one job per process). Their
// line-mode output comes back merged, each line prefixed with the port:
//   [1-2.3] [progress] 40%
// On a terminal each scanner gets a progress bar of its own instead, with
// its other lines printed above the bars.
#include <cstdio>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/child_process.h"

class ScannerFleet {
 public:
  ScannerFleet(std::FILE* out, bool terminal);
  ~ScannerFleet();  // waits for every child
  ScannerFleet(const ScannerFleet&) = delete;
  ScannerFleet& operator=(const ScannerFleet&) = delete;

  // Starts this program with `args` for the scanner on `port`.
  bool Start(const std::string& port, const std::vector<std::string>& args, std::string& error);
  bool Running(const std::string& port);
  void WaitAll();

  unsigned Done();
  unsigned Failed();
  // "[all] 3 done, 0 failed"
  void PrintCount();

 private:
  struct Member {
    std::string port;
    ChildProcess child;
    std::thread reader;
    bool running = true;
    bool sawStatus = false;
    std::string bar;  // what its bar shows: "37%", "done", "failed"
  };
  void Follow(Member& member);
  void Print(Member& member, const std::string& line);
  void DrawBars();   // under the lock
  void ClearBars();  // under the lock

  std::FILE* out_;
  bool terminal_;
  std::mutex lock_;
  std::list<Member> members_;
  unsigned barsDrawn_ = 0;
  unsigned done_ = 0;
  unsigned failed_ = 0;
};
