// The bounded transfers on a socket pair: SOCK_SEQPACKET keeps report
// boundaries as a hidraw node does, and closing the far end stands for an
// unplugged device.
#include "link/platform/hidraw_transfer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using hid::Transfer;
using hid::hidraw::ReadReportBounded;
using hid::hidraw::ReadShape;
using hid::hidraw::WriteReportBounded;
using Report = std::vector<std::uint8_t>;

// A write to a closed socket must fail, not end the test program.
const bool g_sigpipeIgnored = [] { return signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();

class SocketPairTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_sigpipeIgnored);
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    ours_ = fds[0];
    device_ = fds[1];
    ASSERT_EQ(fcntl(ours_, F_SETFL, O_NONBLOCK), 0);
  }
  void TearDown() override {
    if (ours_ >= 0) close(ours_);
    CloseDevice();
  }
  void CloseDevice() {
    if (device_ >= 0) close(device_);
    device_ = -1;
  }
  void DeviceSends(const Report& report) {
    ASSERT_EQ(send(device_, report.data(), report.size(), 0), static_cast<ssize_t>(report.size()));
  }
  Report DeviceReceives() {
    Report r(256);
    const ssize_t n = recv(device_, r.data(), r.size(), MSG_DONTWAIT);
    r.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return r;
  }
  // Fills our send buffer until a write would block.
  void FillSendBuffer() {
    const Report filler(64, 0x11);
    while (send(ours_, filler.data(), filler.size(), MSG_DONTWAIT) > 0) {
    }
    ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
  }

  int ours_ = -1, device_ = -1;
};

Report Numbered(std::uint8_t id, std::size_t length, std::uint8_t fill) {
  Report r(length, fill);
  r[0] = id;
  return r;
}

TEST_F(SocketPairTest, WriteSendsTheWholeReportAsOneReport) {
  const Report report = Numbered(0xBA, 64, 0x5A);
  const auto result = WriteReportBounded(ours_, report.data(), report.size(), 4000);
  EXPECT_EQ(result.outcome, Transfer::Completed);
  EXPECT_EQ(result.bytes, 64u);
  EXPECT_EQ(DeviceReceives(), report);
}

TEST_F(SocketPairTest, WriteThatCannotStartTimesOut) {
  FillSendBuffer();
  const Report report = Numbered(0xBA, 64, 0x01);
  const auto result = WriteReportBounded(ours_, report.data(), report.size(), 0);
  EXPECT_EQ(result.outcome, Transfer::TimedOut);
  EXPECT_EQ(result.error, ETIMEDOUT);
}

TEST_F(SocketPairTest, WriteGoesOutOnceTheDeviceTakesReportsAgain) {
  FillSendBuffer();
  std::thread drain([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    while (!DeviceReceives().empty()) {
    }
  });
  const Report report = Numbered(0xBA, 64, 0x02);
  const auto result = WriteReportBounded(ours_, report.data(), report.size(), 10000);
  drain.join();
  EXPECT_EQ(result.outcome, Transfer::Completed);
}

TEST_F(SocketPairTest, WriteToAGoneDeviceFailsAtOnce) {
  CloseDevice();
  const Report report = Numbered(0xBA, 64, 0x03);
  const auto result = WriteReportBounded(ours_, report.data(), report.size(), 4000);
  EXPECT_EQ(result.outcome, Transfer::Failed);
  EXPECT_EQ(result.error, EPIPE);
}

TEST_F(SocketPairTest, TransfersOnAClosedDescriptorFail) {
  close(ours_);
  const int closed = ours_;
  ours_ = -1;
  std::array<std::uint8_t, 64> buffer{};
  EXPECT_EQ(WriteReportBounded(closed, buffer.data(), buffer.size(), 0).error, EBADF);
  EXPECT_EQ(ReadReportBounded(closed, buffer.data(), buffer.size(), 0, {}).error, EBADF);
}

TEST_F(SocketPairTest, ReadReturnsTheReportWithItsId) {
  DeviceSends(Numbered(0xBA, 64, 0x77));
  std::array<std::uint8_t, 64> buffer{};
  const auto result = ReadReportBounded(ours_, buffer.data(), buffer.size(), 1000, {});
  ASSERT_EQ(result.outcome, Transfer::Completed);
  EXPECT_EQ(result.bytes, 64u);
  EXPECT_EQ(Report(buffer.begin(), buffer.end()), Numbered(0xBA, 64, 0x77));
}

TEST_F(SocketPairTest, ReadWaitsForAReportThatComesLater) {
  std::thread device([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    DeviceSends(Numbered(0xBA, 64, 0x42));
  });
  std::array<std::uint8_t, 64> buffer{};
  const auto result = ReadReportBounded(ours_, buffer.data(), buffer.size(), 10000, {});
  device.join();
  ASSERT_EQ(result.outcome, Transfer::Completed);
  EXPECT_EQ(buffer[0], 0xBA);
  EXPECT_EQ(buffer[63], 0x42);
}

TEST_F(SocketPairTest, ShortReportLeavesTheRestOfTheBufferAlone) {
  DeviceSends(Numbered(0xBA, 10, 0x66));
  std::array<std::uint8_t, 64> buffer;
  buffer.fill(0xEE);
  const auto result = ReadReportBounded(ours_, buffer.data(), buffer.size(), 1000, {});
  ASSERT_EQ(result.outcome, Transfer::Completed);
  EXPECT_EQ(result.bytes, 10u);
  EXPECT_EQ(buffer[9], 0x66);
  EXPECT_EQ(buffer[10], 0xEE);
}

TEST_F(SocketPairTest, ReadWithoutAReportTimesOutAndWritesNothing) {
  std::array<std::uint8_t, 64> buffer;
  buffer.fill(0xEE);
  const auto result = ReadReportBounded(ours_, buffer.data(), buffer.size(), 0, {});
  EXPECT_EQ(result.outcome, Transfer::TimedOut);
  EXPECT_EQ(buffer[0], 0xEE);
}

TEST_F(SocketPairTest, ReadFromAGoneDeviceFailsAtOnce) {
  CloseDevice();
  std::array<std::uint8_t, 64> buffer{};
  const auto result = ReadReportBounded(ours_, buffer.data(), buffer.size(), 4000, {});
  EXPECT_EQ(result.outcome, Transfer::Failed);
  EXPECT_EQ(result.error, ENODEV);
}

TEST_F(SocketPairTest, ReadDropsReportsOfOtherCollections) {
  DeviceSends(Numbered(0x01, 9, 0x10));   // keyboard collection
  DeviceSends(Numbered(0x02, 4, 0x20));   // mouse collection
  DeviceSends(Numbered(0xBA, 64, 0x30));  // ours
  std::bitset<256> vendor;
  vendor.set(0xBA);
  std::array<std::uint8_t, 64> buffer{};
  const auto result = ReadReportBounded(ours_, buffer.data(), buffer.size(), 0, {false, &vendor});
  ASSERT_EQ(result.outcome, Transfer::Completed);
  EXPECT_EQ(result.bytes, 64u);
  EXPECT_EQ(buffer[0], 0xBA);
  EXPECT_EQ(buffer[1], 0x30);
}

TEST_F(SocketPairTest, OnlyOtherCollectionsReportsIsATimeOutWithNothingWritten) {
  DeviceSends(Numbered(0x01, 9, 0x10));
  std::bitset<256> vendor;
  vendor.set(0xBA);
  std::array<std::uint8_t, 64> buffer;
  buffer.fill(0xEE);
  const auto result = ReadReportBounded(ours_, buffer.data(), buffer.size(), 0, {false, &vendor});
  EXPECT_EQ(result.outcome, Transfer::TimedOut);
  EXPECT_EQ(buffer[0], 0xEE);
  EXPECT_EQ(buffer[1], 0xEE);
}

// More reports of other collections than a node can queue, then ours: the
// read past its deadline gives up rather than reading on for ever.
TEST_F(SocketPairTest, AStreamOfOtherCollectionsReportsCannotHoldTheReadPastItsTimeOut) {
  for (int i = 0; i < 100; ++i) DeviceSends(Numbered(0x01, 9, static_cast<std::uint8_t>(i)));
  DeviceSends(Numbered(0xBA, 64, 0x30));
  std::bitset<256> vendor;
  vendor.set(0xBA);
  std::array<std::uint8_t, 64> buffer;
  buffer.fill(0xEE);
  const auto result = ReadReportBounded(ours_, buffer.data(), buffer.size(), 0, {false, &vendor});
  EXPECT_EQ(result.outcome, Transfer::TimedOut);
  EXPECT_EQ(buffer[0], 0xEE);
}

// A node on which reports of another collection never stop coming (report
// ID 0, endlessly: /dev/zero): the read still ends at its time-out.
TEST(EndlessOtherReports, TheReadEndsAtItsTimeOut) {
  const int zero = open("/dev/zero", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(zero, 0);
  std::bitset<256> vendor;
  vendor.set(0xBA);
  std::array<std::uint8_t, 64> buffer;
  buffer.fill(0xEE);
  const auto result = ReadReportBounded(zero, buffer.data(), buffer.size(), 20, {false, &vendor});
  close(zero);
  EXPECT_EQ(result.outcome, Transfer::TimedOut);
  EXPECT_EQ(buffer[0], 0xEE);
}

TEST_F(SocketPairTest, UnnumberedReportGetsAZeroIdByteInFront) {
  DeviceSends({0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00});  // a keyboard's 8 bytes
  std::array<std::uint8_t, 9> buffer;
  buffer.fill(0xEE);
  const auto result = ReadReportBounded(ours_, buffer.data(), buffer.size(), 0, {true, nullptr});
  ASSERT_EQ(result.outcome, Transfer::Completed);
  EXPECT_EQ(result.bytes, 9u);
  EXPECT_EQ(Report(buffer.begin(), buffer.end()), (Report{0x00, 0x02, 0x00, 0x04, 0, 0, 0, 0, 0}));
}

TEST_F(SocketPairTest, ZeroLengthTransfersFail) {
  std::array<std::uint8_t, 1> buffer{};
  EXPECT_EQ(WriteReportBounded(ours_, buffer.data(), 0, 0).outcome, Transfer::Failed);
  EXPECT_EQ(ReadReportBounded(ours_, buffer.data(), 0, 0, {}).outcome, Transfer::Failed);
  EXPECT_EQ(ReadReportBounded(ours_, buffer.data(), 1, 0, {true, nullptr}).outcome, Transfer::Failed);
}

}  // namespace
