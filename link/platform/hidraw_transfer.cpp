#include "link/platform/hidraw_transfer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace hid::hidraw {
namespace {

// A deadline on the monotonic clock, so that a wall-clock change cannot
// stretch or cut a time-out.
class Deadline {
 public:
  explicit Deadline(std::uint32_t timeoutMs) : end_(NowNs() + std::int64_t{timeoutMs} * 1'000'000) {}

  // Milliseconds left, rounded up so that poll() never returns early.
  int RemainingMs() const {
    const std::int64_t left = end_ - NowNs();
    if (left <= 0) return 0;
    return static_cast<int>((left + 999'999) / 1'000'000);
  }

 private:
  static std::int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
  }
  std::int64_t end_;
};

TransferResult Completed(std::size_t bytes) { return {Transfer::Completed, 0, bytes}; }
TransferResult Failed(int error) { return {Transfer::Failed, error, 0}; }
TransferResult TimedOut() { return {Transfer::TimedOut, ETIMEDOUT, 0}; }

enum class Wait { Ready, TimedOut, Error };

// Waits until the descriptor is ready for `events`, or reports an error that
// the next read or write will surface with its errno.
Wait WaitFor(int fd, short events, const Deadline& deadline, int& error) {
  for (;;) {
    const int remaining = deadline.RemainingMs();
    if (remaining == 0) return Wait::TimedOut;
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, remaining);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return Wait::Error;
    }
    if (n == 0) continue;  // the deadline decides, not poll's rounding
    if (p.revents & POLLNVAL) {
      error = EBADF;
      return Wait::Error;
    }
    return Wait::Ready;  // POLLERR/POLLHUP: the retried call reports why
  }
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

// hidraw always polls writable and ignores O_NONBLOCK on write: the kernel
// sends the report itself and may block in write() for the USB stack's own
// limit (5 s) on a stalled endpoint, then fails it with ETIMEDOUT, which is
// the device not taking the report in time: a time-out like ours. The poll()
// bound covers descriptors that do push back.
TransferResult WriteReportBounded(int fd, const std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs) {
  if (length == 0) return Failed(EINVAL);
  const Deadline deadline(timeoutMs);
  for (;;) {
    const ssize_t n = write(fd, data, length);
    if (n >= 0) {
      if (static_cast<std::size_t>(n) == length) return Completed(length);
      return Failed(EIO);  // a report goes out whole or not at all
    }
    if (errno == EINTR) continue;
    if (errno == ETIMEDOUT) return TimedOut();
    if (!WouldBlock(errno)) return Failed(errno);
    int error = 0;
    switch (WaitFor(fd, POLLOUT, deadline, error)) {
      case Wait::Ready: break;
      case Wait::TimedOut: return TimedOut();
      case Wait::Error: return Failed(error);
    }
  }
}

TransferResult ReadReportBounded(int fd, std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs,
                                 const ReadShape& shape) {
  const std::size_t offset = shape.prependZeroId ? 1 : 0;
  if (length <= offset) return Failed(EINVAL);
  std::vector<std::uint8_t> report(length);
  report[0] = 0;
  const Deadline deadline(timeoutMs);
  // Reports of other collections are read through; past the deadline only
  // as many as a node queues (the hidraw driver keeps 64), so that a stream
  // of them cannot hold the read beyond its time-out.
  constexpr int NODE_QUEUE = 64;
  int lateDropped = 0;
  for (;;) {
    const ssize_t n = read(fd, report.data() + offset, length - offset);
    if (n > 0) {
      const std::size_t got = static_cast<std::size_t>(n) + offset;
      if (shape.acceptedIds && !(*shape.acceptedIds)[report[0]]) {  // another collection's
        if (deadline.RemainingMs() == 0 && ++lateDropped > NODE_QUEUE) return TimedOut();
        continue;
      }
      std::memcpy(data, report.data(), got);
      return Completed(got);
    }
    if (n == 0) return Failed(ENODEV);  // end of file: the device is gone
    if (errno == EINTR) continue;
    if (!WouldBlock(errno)) return Failed(errno);
    int error = 0;
    switch (WaitFor(fd, POLLIN, deadline, error)) {
      case Wait::Ready: break;
      case Wait::TimedOut: return TimedOut();
      case Wait::Error: return Failed(error);
    }
  }
}

}  // namespace hid::hidraw
