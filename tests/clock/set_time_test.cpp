/*
 * Runs the clock-setting job against a virtual scanner and checks what arrives there, what the
 * user is shown and which failure keyword comes back. An option string fixes the scanner's mode
 * and the clock; the job then runs over the fixture's link, and the tests read back the reports
 * the scanner recorded. Direct mode gets the time as decimal text, normal mode as single bytes,
 * which limits the years that form can carry. Tests that loop over cases in one body tear the
 * fixture down between them, while the failure table gets a fresh fixture for each row.
 */
#include "clock/set_time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "link/messages.h"
#include "support/scanner_fixture.h"

namespace {

class SetTime : public ScannerFixture {
 protected:
  void Start(const std::string& options) { ScannerFixture::Start(options, CLOCK_PROFILE); }
  // The job on the fixture's link; the time sent goes to sent_.
  JobResult Run() { return SetScannerTime(link(), sent_); }
  // Bytes first..last of the last report that reached the scanner.
  std::vector<std::uint8_t> Sent(std::size_t first, std::size_t last) {
    const auto reports = scanner_->OutputReports();
    EXPECT_FALSE(reports.empty());
    // EXPECT only records the failure and goes on, so this return keeps back() off an empty list.
    if (reports.empty()) return {};
    // Both ends count, hence the + 1: Sent(1, 9) gives nine bytes and Sent(0, 0) one. The range
    // must lie inside the report.
    return {reports.back().begin() + static_cast<long>(first), reports.back().begin() + static_cast<long>(last + 1)};
  }
  hid::LocalTime sent_;
};

std::vector<std::uint8_t> Ascii(const std::string& text) { return {text.begin(), text.end()}; }

TEST_F(SetTime, DirectModeGetsTheTextForm) {
  Start("direct,clock=2024-03-05T14:07:09");
  EXPECT_TRUE(Run().IsDone());
  EXPECT_TRUE(window_.events.empty());
  EXPECT_EQ((std::vector<int>{sent_.year, sent_.month, sent_.day, sent_.hour, sent_.minute, sent_.second}),
            (std::vector<int>{2024, 3, 5, 14, 7, 9}));
  // Two leading bytes and 26 characters of text fill bytes 1..28; the last 14 characters are year,
  // month, day, hour, minute and second without separators.
  std::vector<std::uint8_t> want = {0x4B, 0x1A};
  for (std::uint8_t c : Ascii("%%SpecCode8820240305140709")) want.push_back(c);
  EXPECT_EQ(Sent(1, 28), want);
  EXPECT_EQ(Sent(0, 0), std::vector<std::uint8_t>{0xBA});
  EXPECT_EQ(Sent(29, 63), std::vector<std::uint8_t>(35, 0x00));  // not written, still zero
  ASSERT_TRUE(scanner_->Model().GivenClock());
  // The text carries no weekday; 5 March 2024 was a Tuesday, which is 2 counted from Sunday as 0.
  EXPECT_EQ(scanner_->Model().GivenClock()->weekday, 2u);
}

TEST_F(SetTime, NormalModeGetsTheBinaryForm) {
  Start("normal,clock=2024-03-05T14:07:09");
  Run();
  EXPECT_TRUE(window_.events.empty());
  // Bytes 3..9 are the year less 2000, month, day, hour, minute, second and weekday: 2024 gives 24
  // (0x18) and 14 hours give 0x0E.
  EXPECT_EQ(Sent(1, 9), (std::vector<std::uint8_t>{0x62, 0x01, 0x18, 0x03, 0x05, 0x0E, 0x07, 0x09, 0x02}));
  EXPECT_EQ(scanner_->ClockLine(), "[virtual] clock=2024-03-05T14:07:09 weekday=2");
}

TEST_F(SetTime, YearByteWrapsModulo256) {
  // With 2000 taken off, the first and last rows give 0 and 255, the two ends of what one byte
  // holds.
  const std::vector<std::pair<std::string, std::uint8_t>> cases = {
      {"2000-01-01T00:00:00", 0x00}, {"2024-03-05T14:07:09", 0x18}, {"2255-12-31T23:59:59", 0xFF}};
  for (const auto& [clock, year] : cases) {
    Start("normal,clock=" + clock);
    Run();
    EXPECT_EQ(Sent(3, 3), std::vector<std::uint8_t>{year}) << clock;
    // Ends this case by hand before the next Start; gtest itself calls TearDown only once, after
    // the body.
    TearDown();
  }
  link_.reset();
  scanner_.reset();
}

// A year the report cannot carry is refused with its message before
// anything is sent: the byte would wrap and set the scanner to another year.
TEST_F(SetTime, AYearTheReportCannotCarryIsRefusedBeforeAnythingIsSent) {
  const struct {
    const char* options;
    const char* shown;  // nullptr: sent
    int first, last;
  } cases[] = {
      {"normal,clock=1999-12-31T23:59:59", "1999-12-31 23:59:59", 2000, 2255},
      {"normal,clock=2256-01-01T00:00:00", "2256-01-01 00:00:00", 2000, 2255},
      {"normal,clock=1980-01-01T00:00:00", "1980-01-01 00:00:00", 2000, 2255},
      {"direct,clock=1999-12-31T23:59:59", nullptr, 0, 9999},  // four digits hold it
  };
  for (const auto& c : cases) {
    Start(c.options);
    window_.events.clear();
    const JobResult done = Run();
    if (!c.shown) {
      EXPECT_TRUE(done.IsDone()) << c.options;
      EXPECT_EQ(scanner_->OutputReports().size(), 1u) << c.options;
    } else {
      // failure is null when the job is done, and a std::string must not be built from null.
      EXPECT_EQ(std::string(done.failure ? done.failure : ""), "bad-clock") << c.options;
      EXPECT_TRUE(scanner_->OutputReports().empty()) << c.options;
      EXPECT_EQ(window_.Of("message"),
                std::vector<std::string>{FillInMessage(MSG_CLOCK_OUT_OF_RANGE, {c.shown, c.first, c.last})});
      EXPECT_FALSE(scanner_->Model().GivenClock()) << c.options;
    }
    EXPECT_TRUE(scanner_->ProtocolErrors().empty()) << c.options;
    TearDown();
  }
  link_.reset();
  scanner_.reset();
}

TEST_F(SetTime, ReportBufferKeepsEarlierBytesBetweenJobs) {
  Start("direct,clock=2024-03-05T14:07:09");
  Run();
  // The same scanner, now in normal mode: the binary form writes bytes 1..9
  // only, so bytes 10..28 still hold the date text of the job before.
  scanner_->Model().SetIdentity(Identity::Normal);
  Run();
  const auto text = Ascii("%%SpecCode8820240305140709");
  // The text starts at byte 3, so byte 10 held character 7, and the 19 characters from there reach
  // byte 28.
  EXPECT_EQ(Sent(10, 28), std::vector<std::uint8_t>(text.begin() + 7, text.end()));
}

struct FailureCase {
  const char* name;
  std::string options;
  bool failOpen;
  const char* keyword;  // of the job's failure, "" when done
  Events messages;
  std::size_t reportsSent;
  // Compared exactly: an answer after 3999 ms is still in time, while a job that waits in vain
  // ends at 4000.
  std::uint64_t elapsedMs;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class SetTimeFailure : public SetTime, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SetTimeFailure, ShowsItsBoxesInOrderAndReleasesEverything) {
  const FailureCase& c = GetParam();
  Start(c.options);
  if (c.failOpen) scanner_->refuseOpen = hid::OpenMode::Waited;
  const JobResult result = Run();
  EXPECT_EQ(std::string(result.failure ? result.failure : ""), c.keyword);
  EXPECT_EQ(window_.Of("message"), c.messages);
  EXPECT_EQ(scanner_->OutputReports().size(), c.reportsSent);
  EXPECT_EQ(scanner_->ElapsedMs(), c.elapsedMs);
}

// Both timeouts end at 4000 ms with the same keyword; the count of reports and the second message
// tell a write that never finished from an answer that never came.
INSTANTIATE_TEST_SUITE_P(
    Table, SetTimeFailure,
    ::testing::Values(
        FailureCase{"NoScanner", "absent", false, "no-scanner", {"未找到设备"}, 0, 0},
        FailureCase{"LoadingModeIsNotRecognised", "loading", false, "no-scanner", {"未找到设备"}, 0, 0},
        FailureCase{"PathCannotBeOpened", "normal", true, "no-scanner", {"No equipment found"}, 0, 0},
        FailureCase{"WriteNeverFinishes", "normal,stall-after=0", false, "timeout", {"烧录超时!"}, 0, 4000},
        FailureCase{
            "AnswerNeverComes", "normal,mute-after=0", false, "timeout", {"烧录超时!", "Check failed!"}, 1, 4000},
        FailureCase{"AnswerJustInTime", "normal,latency=3999", false, "", {}, 1, 3999},
        FailureCase{"UnpluggedAfterItWasFound",
                    "normal,unplug-after=0",
                    false,
                    "no-scanner",
                    {"No equipment found", "Check failed!"},
                    0,
                    0}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
