// A stalled endpoint: the kernel gives up on a hidraw write by itself after
// its own limit and write() fails with ETIMEDOUT. No test device can stall
// like that, so this program's write() is wrapped (-Wl,--wrap=write) and
// fails that way on one descriptor.
#include "link/platform/hidraw_transfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>

namespace {
int g_stalledFd = -1;
}

extern "C" ssize_t __real_write(int fd, const void* data, size_t length);
extern "C" ssize_t __wrap_write(int fd, const void* data, size_t length) {
  if (fd >= 0 && fd == g_stalledFd) {
    errno = ETIMEDOUT;
    return -1;
  }
  return __real_write(fd, data, length);
}

namespace {

TEST(HidrawWrite, KernelTimeOutIsATimeOutNotAFailure) {
  g_stalledFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(g_stalledFd, 0);
  const std::array<std::uint8_t, 65> report{0xBA};
  const hid::hidraw::TransferResult result = hid::hidraw::WriteReportBounded(g_stalledFd, report.data(), report.size(),
                                                                             4000);
  EXPECT_EQ(result.outcome, hid::Transfer::TimedOut);

  // Any other refusal still fails at once with its reason.
  const int other = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  const hid::hidraw::TransferResult refused = hid::hidraw::WriteReportBounded(other, report.data(), report.size(),
                                                                              4000);
  EXPECT_EQ(refused.outcome, hid::Transfer::Failed);
  EXPECT_EQ(refused.error, EBADF);
  close(other);
  close(g_stalledFd);
  g_stalledFd = -1;
}

}  // namespace
