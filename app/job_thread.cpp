#include "app/job_thread.h"

#include <system_error>

bool JobThread::Start(std::function<void()> job) {
  if (running_) return false;
  Join();  // the thread of the job before, which has ended
  running_ = true;
  try {
    thread_ = std::thread([this, job = std::move(job)] {
      job();
      running_ = false;
    });
  } catch (const std::system_error&) {
    running_ = false;
    return false;
  }
  return true;
}

void JobThread::Join() {
  if (thread_.joinable()) thread_.join();
}
