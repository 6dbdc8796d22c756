#pragma once
// This program started again as a child with other arguments, its standard
// output and error read back line by line: how --all and --watch run one
// job per scanner, each in its own process.
#include <string>
#include <vector>

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // waits for the child if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the running program's own executable with `args` (UTF-8).
  bool Start(const std::vector<std::string>& args, std::string& error);
  // The next line of its output, without its line end; false at the end.
  bool ReadLine(std::string& line);
  // Waits for it to end: its exit status, or -1 when it did not end normally.
  int Wait();

 private:
  bool Fill();  // more output into buffer_; false at the end

  std::string buffer_;
  bool ended_ = false;
  bool waited_ = false;
  int status_ = -1;
#ifdef _WIN32
  void* process_ = nullptr;
  void* output_ = nullptr;
#else
  int pid_ = -1;
  int output_ = -1;
#endif
};
