// A link's four bounded transfers on the virtual clock: time-outs of exactly
// 1000 and 4000 ms, what each reports, and transfers that fail at once.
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
void PutEraseReport(ScannerLink& link) {
  // The copy below overwrites eight bytes only, so the rest of an earlier, longer report would
  // otherwise go out with this one.
  link.Out().fill(0);
  const Bytes erase = Hex("BA 47 04 00 12 00 00 5D");
  std::copy(erase.begin(), erase.end(), link.Out().begin());
}

// Tells a cleared input buffer from one that still shows an earlier answer, after reads that time
// out or fail.
bool InReportIsZero(const ScannerLink& link) {
  return std::all_of(link.In().begin(), link.In().end(), [](std::uint8_t b) { return b == 0; });
}

// Leaves the erase's answer in the link's input buffer, which a later read
// must clear.
void LeaveAnAnswer(ScannerLink& link, const JobDevice& device) {
  // An ASSERT in a helper returns from the helper alone. The calling test is marked as failed but
  // runs on.
  PutEraseReport(link);
  ASSERT_EQ(link.WriteReport(device), hid::Transfer::Completed);
  ASSERT_EQ(link.ReadReport(device), hid::Transfer::Completed);
  // Without this check a later test for zeros would also pass on a buffer that was never filled.
  ASSERT_FALSE(InReportIsZero(link));
}

class Transfers : public ScannerFixture {
 protected:
  // Starts the scanner and finds it, as a job does before it opens the device.
  void Found(const std::string& options, const LinkProfile& profile = LOADER_PROFILE) {
    Start(options, profile);
    // Any mode will do here; a test that depends on a particular one checks it itself.
    ASSERT_TRUE(link().FindScanner());
  }
};

TEST_F(Transfers, LoaderReadGivesUpAfterOneSecondWithoutAWord) {
  Found("loading");
  JobDevice device(link());
  LeaveAnAnswer(link(), device);
  // The time is measured as a difference, so whatever the preparation took does not count.
  const std::uint64_t before = scanner().ElapsedMs();
  // The one request written so far has had its answer, so nothing is due and the read waits out
  // its limit.
  EXPECT_EQ(link().ReadReport(device), hid::Transfer::TimedOut);
  EXPECT_EQ(scanner().ElapsedMs() - before, 1000u);
  EXPECT_TRUE(window_.events.empty());
  EXPECT_TRUE(InReportIsZero(link()));
}

// Nothing is written beforehand, so no answer can come. Unlike the loader's read, this one waits
// 4000 ms and puts exactly one box in the window.
TEST_F(Transfers, ClockReadGivesUpAfterFourSecondsWithTheMessage) {
  Found("normal", CLOCK_PROFILE);
  JobDevice device(link());
  const std::uint64_t before = scanner().ElapsedMs();
  EXPECT_EQ(link().ReadReport(device), hid::Transfer::TimedOut);
  EXPECT_EQ(scanner().ElapsedMs() - before, 4000u);
  EXPECT_EQ(window_.events, Events{TIMED_OUT_BOX});
}

// The expected outcome is spelled out per row instead of being computed from the latency, so the
// table itself fixes on which side of the limit 1000 ms falls.
struct LatencyCase {
  std::uint32_t latencyMs;
  bool timedOut;
};

void PrintTo(const LatencyCase& c, std::ostream* os) { *os << "latency " << c.latencyMs << " ms"; }

class ReadWithinTimeOut : public ScannerFixtureOf<::testing::TestWithParam<LatencyCase>> {};

TEST_P(ReadWithinTimeOut, TakesAnAnswerUpToTheLastMillisecond) {
  Start("loading,latency=" + std::to_string(GetParam().latencyMs));
  ASSERT_EQ(link().FindScanner(), ScannerMode::Loading);
  JobDevice device(link());
  PutEraseReport(link());
  ASSERT_EQ(link().WriteReport(device), hid::Transfer::Completed);
  // Taken after the write, so that the read's wait alone is measured.
  const std::uint64_t before = scanner().ElapsedMs();
  EXPECT_EQ(link().ReadReport(device), GetParam().timedOut ? hid::Transfer::TimedOut : hid::Transfer::Completed);
  // A completed read returns when the answer comes, a timed-out one at the limit: 999 gives 999,
  // 1000 gives 1000, and 1001 gives 1000 as well.
  EXPECT_EQ(scanner().ElapsedMs() - before, std::min<std::uint32_t>(GetParam().latencyMs, 1000));
  Report in{};
  std::copy(link().In().begin(), link().In().end(), in.begin());
  if (GetParam().timedOut) {
    EXPECT_TRUE(InReportIsZero(link()));
  } else {
    // Slice includes both ends: 0 to 2 are three bytes, and 3 to 63 are the remaining 61.
    EXPECT_EQ(Slice(in, 0, 2), Hex("BA 47 00"));  // the erase's answer
    EXPECT_EQ(Slice(in, 3, 63), Bytes(61, 0));
  }
  EXPECT_TRUE(window_.events.empty());
}

// 1000 is the last latency that still completes and 1001 the first that does not; 0 covers an
// answer that is ready at once.
INSTANTIATE_TEST_SUITE_P(Latencies, ReadWithinTimeOut,
                         ::testing::Values(LatencyCase{0, false}, LatencyCase{999, false}, LatencyCase{1000, false},
                                           LatencyCase{1001, true}));

// Both profiles give the same result here, although their reads differ: the loader's quiet limit
// of 1000 ms does not apply to its writes.
TEST_F(Transfers, StalledWriteGivesUpAfterFourSecondsWithOneMessage) {
  for (const LinkProfile* profile : {&LOADER_PROFILE, &CLOCK_PROFILE}) {
    SCOPED_TRACE(profile->name);
    Found(profile == &LOADER_PROFILE ? "loading,stall-after=0" : "normal,stall-after=0", *profile);
    {
      // The enclosing block ends the device's life before the scanner it was opened on is taken
      // down below.
      JobDevice device(link());
      PutEraseReport(link());
      const std::uint64_t before = scanner().ElapsedMs();
      EXPECT_EQ(link().WriteReport(device), hid::Transfer::TimedOut);
      EXPECT_EQ(scanner().ElapsedMs() - before, 4000u);
      EXPECT_EQ(window_.events, Events{TIMED_OUT_BOX});
      EXPECT_TRUE(scanner().OutputReports().empty());  // cancelled: it never arrived
    }
    TearDown();
    scanner_.reset();
    // The events gather over both rounds, and the comparison above expects one box alone.
    window_.events.clear();
  }
}

TEST_F(Transfers, UnpluggedScannerFailsAtOnceAndLeavesZeros) {
  Found("loading,unplug-after=1");
  JobDevice device(link());
  // Uses up the one report that unplug-after=1 lets through; the transfers after it meet a scanner
  // that is gone.
  LeaveAnAnswer(link(), device);
  EXPECT_EQ(link().WriteReport(device), hid::Transfer::Failed);
  EXPECT_EQ(link().ReadReport(device), hid::Transfer::Failed);
  // A failure is reported without waiting: the clock has not moved since the start, four transfers
  // included.
  EXPECT_EQ(scanner().ElapsedMs(), 0u);
  // A failed read clears the buffer just as a timed-out one does, so the earlier answer cannot be
  // taken for a new one.
  EXPECT_TRUE(InReportIsZero(link()));
  EXPECT_TRUE(window_.events.empty());
}

TEST_F(Transfers, ReportIdGoesOnTheWireWhateverTheCallerLeftInByteZero) {
  Found("loading");
  JobDevice device(link());
  PutEraseReport(link());
  // PutEraseReport has already put 0xBA here, so it must be spoilt for the test to show anything.
  link().Out()[0] = 0x00;
  EXPECT_EQ(link().WriteReport(device), hid::Transfer::Completed);
  // Fatal, because the next line indexes the first report.
  ASSERT_EQ(scanner().OutputReports().size(), 1u);
  EXPECT_EQ(scanner().OutputReports()[0][0], 0xBA);
}

// The virtual scanner refuses any transfer that is not 64 bytes as a
// protocol error, so a longer declared report must be cut to the buffers.
TEST_F(Transfers, LongerDeclaredReportsStayWithinTheBuffers) {
  Start("loading");
  // Input length first, then output length. Both must be set before the search, which reads them
  // into the link's Caps.
  scanner().reportLengths = std::make_pair(std::uint16_t{65}, std::uint16_t{200});
  ASSERT_EQ(link().FindScanner(), ScannerMode::Loading);
  // Caps keep the length as declared; the cut to 64 bytes happens in the transfers.
  ASSERT_EQ(link().Caps().outputReportByteLength, 200);
  JobDevice device(link());
  PutEraseReport(link());
  EXPECT_EQ(link().WriteReport(device), hid::Transfer::Completed);
  EXPECT_EQ(link().ReadReport(device), hid::Transfer::Completed);
  // The answer repeats the request's second byte, so a real answer arrived and not just a
  // completed status.
  EXPECT_EQ(link().In()[1], 0x47);
}

class PlainTransfers : public ScannerFixture {
 protected:
  DeviceHandle OpenPlain() {
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_EQ(link().FindScanner(), ScannerMode::Normal);
    return DeviceHandle(scanner(), link().Path(), hid::OpenMode::Plain);
  }
};

TEST_F(PlainTransfers, ReportIdGoesOnTheWire) {
  Start("normal");
  const DeviceHandle device = OpenPlain();
  FillTextCommandReport(link().Out(), "%%EnterSet");
  // Spoilt after the report is filled in, so the 0xBA checked below can only come from the write
  // itself.
  link().Out()[0] = 0x42;
  EXPECT_EQ(link().WriteReportPlain(device), hid::Transfer::Completed);
  EXPECT_EQ(link().ReadReportPlain(device), hid::Transfer::Completed);
  ASSERT_EQ(scanner().OutputReports().size(), 1u);
  EXPECT_EQ(scanner().OutputReports()[0][0], 0xBA);
  EXPECT_EQ(link().In()[1], 0x4B);  // the scanner's answer
  EXPECT_TRUE(window_.events.empty());
}

TEST_F(PlainTransfers, StalledWriteShowsTheSystemTextAfterFourSeconds) {
  Start("normal,stall-after=0");
  const DeviceHandle device = OpenPlain();
  FillTextCommandReport(link().Out(), "%%EnterSet");
  EXPECT_EQ(link().WriteReportPlain(device), hid::Transfer::TimedOut);
  EXPECT_EQ(scanner().ElapsedMs(), 4000u);
  // The plain transfers show a different box from the one the transfers through a JobDevice show.
  EXPECT_EQ(window_.events, Events{SYNC_TIMED_OUT_BOX});
}

// With mute-after=0 the scanner takes the report but does not answer. The write therefore
// completes, and the 4000 ms on the clock are the read's wait.
TEST_F(PlainTransfers, MissingAnswerShowsTheSystemTextAfterFourSeconds) {
  Start("normal,mute-after=0");
  const DeviceHandle device = OpenPlain();
  FillTextCommandReport(link().Out(), "%%EnterSet");
  EXPECT_EQ(link().WriteReportPlain(device), hid::Transfer::Completed);
  EXPECT_EQ(link().ReadReportPlain(device), hid::Transfer::TimedOut);
  EXPECT_EQ(scanner().ElapsedMs(), 4000u);
  EXPECT_EQ(window_.events, Events{SYNC_TIMED_OUT_BOX});
}

// A job's handle and wait close on every way out, the early ones included.
TEST_F(Transfers, AJobDevicesHandleAndWaitCloseWhenItGoes) {
  Found("loading");
  {
    JobDevice device(link());
    ASSERT_TRUE(device.IsOpen());
    // Exactly one: the search in Found has left no query handle open.
    EXPECT_EQ(scanner().OpenHandles(), 1u);
    EXPECT_EQ(scanner().OpenEvents(), 1u);
    device.Close();
    EXPECT_EQ(scanner().OpenHandles(), 0u);
    // Close gives up the handle alone; the event stays until the JobDevice is destroyed, which
    // must then cope with a handle already closed.
    EXPECT_EQ(scanner().OpenEvents(), 1u);
  }
  EXPECT_EQ(scanner().OpenEvents(), 0u);
  // Refuses the mode in which a JobDevice opens its handle. The object is still constructed, so
  // callers have to ask IsOpen, and its event must go with it all the same.
  scanner().refuseOpen = hid::OpenMode::Waited;
  {
    JobDevice refused(link());
    EXPECT_FALSE(refused.IsOpen());
  }
  EXPECT_EQ(scanner().OpenHandles(), 0u);
  EXPECT_EQ(scanner().OpenEvents(), 0u);
}

}  // namespace
