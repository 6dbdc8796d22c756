// The four bounded transfers on the virtual clock: time-outs of exactly 1000
// and 4000 ms, who shows what, and transfers that fail at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <utility>

#include "link/text_command.h"
#include "support/report_bytes.h"
#include "support/scanner_fixture.h"

namespace {

// The erase report of the sector at 0x120000: a report every flash-mode
// scanner answers.
void PutEraseReport() {
  std::memset(g_outReport, 0, sizeof g_outReport);
  const Bytes erase = Hex("BA 47 04 00 12 00 00 5D");
  std::copy(erase.begin(), erase.end(), g_outReport);
}

bool InReportIsZero() {
  return std::all_of(std::begin(g_inReport), std::end(g_inReport), [](std::uint8_t b) { return b == 0; });
}

class Transfers : public ScannerFixture {
 protected:
  // Starts the scanner and finds it, as a job does before it opens the device.
  void Found(const std::string& options, const LinkProfile& profile = LOADER_PROFILE) {
    Start(options, profile);
    ASSERT_NE(FindScanner(), FIND_NONE);
  }
};

TEST_F(Transfers, LoaderReadGivesUpAfterOneSecondWithoutAWord) {
  Found("loading");
  JobDevice device;
  std::memset(g_inReport, 0x77, sizeof g_inReport);
  const std::uint64_t before = scanner().ElapsedMs();
  EXPECT_EQ(ReadReport(device.handle(), device.event()), hid::Transfer::TimedOut);
  EXPECT_EQ(scanner().ElapsedMs() - before, 1000u);
  EXPECT_TRUE(window_.events.empty());
  EXPECT_TRUE(InReportIsZero());
}

TEST_F(Transfers, ClockReadGivesUpAfterFourSecondsWithTheMessage) {
  Found("normal", CLOCK_PROFILE);
  JobDevice device;
  const std::uint64_t before = scanner().ElapsedMs();
  EXPECT_EQ(ReadReport(device.handle(), device.event()), hid::Transfer::TimedOut);
  EXPECT_EQ(scanner().ElapsedMs() - before, 4000u);
  EXPECT_EQ(window_.events, Events{TIMED_OUT_BOX});
}

struct LatencyCase {
  std::uint32_t latencyMs;
  bool timedOut;
};

void PrintTo(const LatencyCase& c, std::ostream* os) { *os << "latency " << c.latencyMs << " ms"; }

class ReadWithinTimeOut : public ScannerFixtureOf<::testing::TestWithParam<LatencyCase>> {};

TEST_P(ReadWithinTimeOut, TakesAnAnswerUpToTheLastMillisecond) {
  Start("loading,latency=" + std::to_string(GetParam().latencyMs));
  ASSERT_EQ(FindScanner(), FIND_TARGET);
  JobDevice device;
  PutEraseReport();
  ASSERT_EQ(WriteReport(device.handle(), device.event()), hid::Transfer::Completed);
  const std::uint64_t before = scanner().ElapsedMs();
  EXPECT_EQ(ReadReport(device.handle(), device.event()),
            GetParam().timedOut ? hid::Transfer::TimedOut : hid::Transfer::Completed);
  EXPECT_EQ(scanner().ElapsedMs() - before, std::min<std::uint32_t>(GetParam().latencyMs, 1000));
  Report in{};
  std::copy(std::begin(g_inReport), std::end(g_inReport), in.begin());
  if (GetParam().timedOut) {
    EXPECT_TRUE(InReportIsZero());
  } else {
    EXPECT_EQ(Slice(in, 0, 2), Hex("BA 47 00"));  // the erase's answer
    EXPECT_EQ(Slice(in, 3, 63), Bytes(61, 0));
  }
  EXPECT_TRUE(window_.events.empty());
}

INSTANTIATE_TEST_SUITE_P(Latencies, ReadWithinTimeOut,
                         ::testing::Values(LatencyCase{0, false}, LatencyCase{999, false}, LatencyCase{1000, false},
                                           LatencyCase{1001, true}));

TEST_F(Transfers, StalledWriteGivesUpAfterFourSecondsWithOneMessage) {
  for (const LinkProfile* profile : {&LOADER_PROFILE, &CLOCK_PROFILE}) {
    SCOPED_TRACE(profile->name);
    Found(profile == &LOADER_PROFILE ? "loading,stall-after=0" : "normal,stall-after=0", *profile);
    {
      JobDevice device;
      PutEraseReport();
      const std::uint64_t before = scanner().ElapsedMs();
      EXPECT_EQ(WriteReport(device.handle(), device.event()), hid::Transfer::TimedOut);
      EXPECT_EQ(scanner().ElapsedMs() - before, 4000u);
      EXPECT_EQ(window_.events, Events{TIMED_OUT_BOX});
      EXPECT_TRUE(scanner().OutputReports().empty());  // cancelled: it never arrived
    }
    TearDown();
    scanner_.reset();
    window_.events.clear();
  }
}

TEST_F(Transfers, UnpluggedScannerFailsAtOnceAndLeavesZeros) {
  Found("loading,unplug-after=0");
  JobDevice device;
  PutEraseReport();
  std::memset(g_inReport, 0x77, sizeof g_inReport);
  EXPECT_EQ(WriteReport(device.handle(), device.event()), hid::Transfer::Failed);
  EXPECT_EQ(ReadReport(device.handle(), device.event()), hid::Transfer::Failed);
  EXPECT_EQ(scanner().ElapsedMs(), 0u);
  EXPECT_TRUE(InReportIsZero());
  EXPECT_TRUE(window_.events.empty());
}

TEST_F(Transfers, ReportIdGoesOnTheWireWhateverTheCallerLeftInByteZero) {
  Found("loading");
  JobDevice device;
  PutEraseReport();
  g_outReport[0] = 0x00;
  EXPECT_EQ(WriteReport(device.handle(), device.event()), hid::Transfer::Completed);
  ASSERT_EQ(scanner().OutputReports().size(), 1u);
  EXPECT_EQ(scanner().OutputReports()[0][0], 0xBA);
}

// The virtual scanner refuses any transfer that is not 64 bytes as a
// protocol error, so a longer declared report must be cut to the buffers.
TEST_F(Transfers, LongerDeclaredReportsStayWithinTheBuffers) {
  Start("loading");
  scanner().reportLengths = std::make_pair(std::uint16_t{65}, std::uint16_t{200});
  ASSERT_EQ(FindScanner(), FIND_TARGET);
  ASSERT_EQ(g_hidCaps.outputReportByteLength, 200);
  JobDevice device;
  PutEraseReport();
  EXPECT_EQ(WriteReport(device.handle(), device.event()), hid::Transfer::Completed);
  EXPECT_EQ(ReadReport(device.handle(), device.event()), hid::Transfer::Completed);
  EXPECT_EQ(g_inReport[1], 0x47);
}

class SyncTransfers : public ScannerFixture {
 protected:
  hid::Handle OpenPlain() {
    EXPECT_EQ(FindScanner(), FIND_NORMAL);
    return scanner().Open(g_devicePath, hid::OpenMode::Sync);
  }
};

TEST_F(SyncTransfers, ReportIdGoesOnTheWire) {
  Start("normal");
  const hid::Handle device = OpenPlain();
  FillTextCommandReport("%%EnterSet");
  g_outReport[0] = 0x42;
  EXPECT_EQ(WriteReportSync(device), hid::Transfer::Completed);
  EXPECT_EQ(ReadReportSync(device), hid::Transfer::Completed);
  CloseDeviceHandles(device);
  ASSERT_EQ(scanner().OutputReports().size(), 1u);
  EXPECT_EQ(scanner().OutputReports()[0][0], 0xBA);
  EXPECT_EQ(g_inReport[1], 0x4B);  // the scanner's answer
  EXPECT_TRUE(window_.events.empty());
}

TEST_F(SyncTransfers, StalledWriteShowsTheSystemTextAfterFourSeconds) {
  Start("normal,stall-after=0");
  const hid::Handle device = OpenPlain();
  FillTextCommandReport("%%EnterSet");
  EXPECT_EQ(WriteReportSync(device), hid::Transfer::TimedOut);
  EXPECT_EQ(scanner().ElapsedMs(), 4000u);
  EXPECT_EQ(window_.events, Events{SYNC_TIMED_OUT_BOX});
  CloseDeviceHandles(device);
}

TEST_F(SyncTransfers, MissingAnswerShowsTheSystemTextAfterFourSeconds) {
  Start("normal,mute-after=0");
  const hid::Handle device = OpenPlain();
  FillTextCommandReport("%%EnterSet");
  EXPECT_EQ(WriteReportSync(device), hid::Transfer::Completed);
  EXPECT_EQ(ReadReportSync(device), hid::Transfer::TimedOut);
  EXPECT_EQ(scanner().ElapsedMs(), 4000u);
  EXPECT_EQ(window_.events, Events{SYNC_TIMED_OUT_BOX});
  CloseDeviceHandles(device);
}

TEST_F(SyncTransfers, CloseDeviceHandlesClosesTheGivenHandleOnly) {
  Start("normal");
  const hid::Handle device = OpenPlain();
  ASSERT_EQ(scanner().OpenHandles(), 1u);
  CloseDeviceHandles(device);
  EXPECT_EQ(scanner().OpenHandles(), 0u);
  CloseDeviceHandles(hid::INVALID_HANDLE);  // closes nothing: no fault for a closed handle
  CloseDeviceHandles();
}

}  // namespace
