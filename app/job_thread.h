#pragma once
// A dialog's worker thread: one job at a time, and a way for the dialog to
// know when it has ended, so that it never goes away under a running job.
#include <atomic>
#include <functional>
#include <thread>

class JobThread {
 public:
  JobThread() = default;
  ~JobThread() { Join(); }
  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;

  // Runs `job` on a new thread. Returns false when the previous job has not
  // ended yet or no thread could be started.
  bool Start(std::function<void()> job);
  bool Running() const { return running_; }
  // Waits for the job. The dialog's thread must not call it while the job
  // may still send it a message, or both would wait for each other.
  void Join();

 private:
  std::thread thread_;
  std::atomic<bool> running_{false};
};
