// Text commands to a normal-mode scanner, the switch into loading mode and
// ConnectScanner, the first step of both flash jobs.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>

#include "link/text_command.h"
#include "loader/flash/connect_scanner.h"
#include "loader/flash/erase_job.h"
#include "support/report_bytes.h"
#include "support/scanner_fixture.h"

namespace {

Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

// --- the report ------------------------------------------------------------

struct FillCase {
  std::size_t length;
  // The text length modulo 64: a text of 62 goes out as 0x3E though just 61 bytes are carried, and
  // one of 64 goes out as 0x00.
  std::uint8_t lengthByte;
  std::size_t carried;  // text bytes in the report
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.length << " bytes"; }

class TextReport : public ::testing::TestWithParam<FillCase> {};

TEST_P(TextReport, CarriesAtMost61BytesUnderTheMaskedLength) {
  std::string text;
  // Repeating letters make a copy from the wrong position visible, and 0xEE is not among them, so
  // it marks the bytes the call left alone.
  for (std::size_t i = 0; i < GetParam().length; ++i) text += static_cast<char>('A' + i % 26);
  ReportBuffer report;
  report.fill(0xEE);
  FillTextCommandReport(report, text);
  EXPECT_EQ(report[0], 0xEE);  // the write puts the report ID there, not the fill
  EXPECT_EQ(report[1], 0x4B);
  EXPECT_EQ(report[2], GetParam().lengthByte);
  const std::size_t carried = GetParam().carried;
  // Slice takes both ends as inclusive: 10 carried bytes are 3 to 12, and the 51 bytes from 13 to
  // 63 must keep the fill. With 61 carried the text ends at byte 63 and there is no tail to
  // compare.
  EXPECT_EQ(Slice(report, 3, 2 + carried), Ascii(text.substr(0, carried)));
  if (3 + carried <= 63) {
    EXPECT_EQ(Slice(report, 3 + carried, 63), Bytes(61 - carried, 0xEE));
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, TextReport,
                         ::testing::Values(FillCase{10, 0x0A, 10}, FillCase{12, 0x0C, 12}, FillCase{61, 0x3D, 61},
                                           FillCase{62, 0x3E, 61}, FillCase{63, 0x3F, 61}, FillCase{64, 0x00, 61}));

// --- ConnectScanner by the first search's result ----------------------------

enum class Staging { None, RefuseSyncOpen, RefuseOverlappedOpen, LeaveAtFirstPause };

// One row drives both Connect tests, so changing a row changes what is expected of ConnectScanner
// and of the erase job. An empty result means that no usable scanner was reached; events can be
// empty even then, as when the scanner leaves between the two texts.
struct ConnectCase {
  const char* name;
  const char* options;
  Staging staging;
  std::optional<ScannerMode> result;
  Events events;
  Bytes commands;                       // command letters of the reports that reached the scanner
  bool laterReportsUnanswered = false;  // a mute that lasts: the erase job's erase goes unanswered too
};

void PrintTo(const ConnectCase& c, std::ostream* os) { *os << c.name; }

// The name becomes part of the test's name, so it must be unique in the table and hold just
// letters, digits and underscores, or GoogleTest rejects it.
std::string Name(const ::testing::TestParamInfo<ConnectCase>& info) { return info.param.name; }

class Connect : public ScannerFixtureOf<::testing::TestWithParam<ConnectCase>> {};

TEST_P(Connect, EndsAsTheTableSays) {
  const ConnectCase& c = GetParam();
  // Start takes the scanner's mode first and then its faults, separated by commas. The staging is
  // set on the scanner after Start and before ConnectScanner, which has to meet the fault.
  Start(c.options);
  if (c.staging == Staging::RefuseSyncOpen) scanner().refuseOpen = hid::OpenMode::Plain;
  if (c.staging == Staging::RefuseOverlappedOpen) scanner().refuseOpen = hid::OpenMode::Waited;
  if (c.staging == Staging::LeaveAtFirstPause) scanner().leaveAtFirstPause = true;
  EXPECT_EQ(ConnectScanner(link()), c.result);
  EXPECT_EQ(window_.events, c.events);
  EXPECT_EQ(Commands(scanner().OutputReports()), c.commands);
  if (c.result == ScannerMode::Loading) {
    EXPECT_EQ(scanner().Model().CurrentIdentity(), Identity::Loading);
  }
}

// The same rows as the erase job meets them, framed by its lamp and button.
TEST_P(Connect, FrameTheEraseJob) {
  const ConnectCase& c = GetParam();
  Start(c.options);
  if (c.staging == Staging::RefuseSyncOpen) scanner().refuseOpen = hid::OpenMode::Plain;
  if (c.staging == Staging::RefuseOverlappedOpen) scanner().refuseOpen = hid::OpenMode::Waited;
  if (c.staging == Staging::LeaveAtFirstPause) scanner().leaveAtFirstPause = true;
  const JobResult result = RunEraseJob(link());
  Events want = {"status:3", "log:正在查找设备"};
  want.insert(want.end(), c.events.begin(), c.events.end());
  // The order of the branches matters. A missing result ends the job right after the connect
  // events. RefuseOverlappedOpen comes next because its row does have a result, Direct, so its log
  // line then stands in the list twice. SecondTextUnanswered connects, but its mute goes on, so
  // the erase starts and fails after progress:0.
  if (!c.result) {
    want.push_back("status:1");
  } else if (c.staging == Staging::RefuseOverlappedOpen) {
    want.insert(want.end(), {"log:设备不存在", "status:1"});  // the job's own open fails as well
  } else if (c.laterReportsUnanswered) {
    want.insert(want.end(), {"progress:0", "log:正在擦除数据！！", "log:SPI擦除失败!", "status:1"});
  } else {
    want.insert(want.end(), {"progress:0", "log:正在擦除数据！！", "progress:100", "log:删除完成", "status:2"});
  }
  want.push_back("finished");
  EXPECT_EQ(window_.events, want);
  // Failed with the keyword of its first failure.
  EXPECT_EQ(result.IsDone(), !c.laterReportsUnanswered && c.result && c.staging != Staging::RefuseOverlappedOpen);
  // The failure is compared with the first keyword the window collected, or with the plain
  // "failed" when it collected none.
  if (!result.IsDone()) {
    EXPECT_EQ(std::string(result.failure), window_.keywords.empty() ? "failed" : window_.keywords.front());
  }
}

// The number after stall-after, mute-after or unplug-after is how many reports get through
// normally first. With normal,stall-after=0 no command reaches the scanner; with stall-after=1 the
// first 4B does and the second write stalls. With mute-after=0 the first 4B arrives unanswered, so
// the second text is not sent. 4B is a text command and 64 the query to a direct-mode scanner.
INSTANTIATE_TEST_SUITE_P(
    Rows, Connect,
    ::testing::Values(
        ConnectCase{"LoadingModeSendsNothing", "loading", Staging::None, ScannerMode::Loading, {}, {}},
        ConnectCase{"NormalModeIsSwitched", "normal", Staging::None, ScannerMode::Loading, {}, Hex("4B 4B")},
        ConnectCase{"DirectModeReady", "direct", Staging::None, ScannerMode::Direct, {}, Hex("64")},
        ConnectCase{
            "DirectModeNotReady", "direct,query=0", Staging::None, std::nullopt, {"log:未检测到设备"}, Hex("64")},
        ConnectCase{"DirectModeBusy", "direct,query=2", Staging::None, std::nullopt, {"log:未检测到设备"}, Hex("64")},
        ConnectCase{"DirectQueryWriteStalls",
                    "direct,stall-after=0",
                    Staging::None,
                    std::nullopt,
                    {"message:烧录超时!", "log:未检测到设备"},
                    {}},
        ConnectCase{"DirectQueryUnanswered",
                    "direct,mute-after=0",
                    Staging::None,
                    std::nullopt,
                    {"log:未检测到设备"},
                    Hex("64")},
        // The query counts a path it cannot open as ready; the job's own open fails later.
        ConnectCase{"DirectPathCannotBeOpened",
                    "direct",
                    Staging::RefuseOverlappedOpen,
                    ScannerMode::Direct,
                    {"log:设备不存在"},
                    {}},
        ConnectCase{"NoScanner", "absent", Staging::None, std::nullopt, {"log:未检测到设备"}, {}},
        ConnectCase{
            "NeverComesBack", "normal,no-return", Staging::None, std::nullopt, {"log:未检测到设备"}, Hex("4B 4B")},
        ConnectCase{"FirstTextWriteStalls",
                    "normal,stall-after=0",
                    Staging::None,
                    std::nullopt,
                    {SYNC_TIMED_OUT_BOX, "log:发送失败！"},
                    {}},
        ConnectCase{"SecondTextWriteStalls",
                    "normal,stall-after=1",
                    Staging::None,
                    std::nullopt,
                    {SYNC_TIMED_OUT_BOX, "log:发送失败！"},
                    Hex("4B")},
        ConnectCase{"FirstTextUnanswered",
                    "normal,mute-after=0",
                    Staging::None,
                    std::nullopt,
                    {SYNC_TIMED_OUT_BOX, "log:响应失败！"},
                    Hex("4B")},
        // Without the answer the scanner goes at once; the read then fails at
        // once, which counts as done, and the scanner comes back.
        ConnectCase{
            "SecondTextUnanswered", "normal,mute-after=1", Staging::None, ScannerMode::Loading, {}, Hex("4B 4B"), true},
        ConnectCase{"TextPathCannotBeOpened", "normal", Staging::RefuseSyncOpen, std::nullopt, {"log:设备不存在"}, {}},
        ConnectCase{"UnpluggedBetweenTheTexts", "normal", Staging::LeaveAtFirstPause, std::nullopt, {}, Hex("4B")},
        // Gone with the second write: that text counts as sent, and no scanner returns.
        ConnectCase{"UnpluggedAtTheSecondText",
                    "normal,unplug-after=1",
                    Staging::None,
                    std::nullopt,
                    {"log:未检测到设备"},
                    Hex("4B")}),
    Name);

class Switch : public ScannerFixture {};

// Byte 0 is the report ID, byte 1 the command and byte 2 the text length. %%EnterSet has 10 bytes,
// hence 0A and a slice that ends at 12; %%SpecCodeFC has 12, hence 0C and an end at 14.
TEST_F(Switch, SendsTheTwoTextsInOrder) {
  Start("normal");
  ASSERT_EQ(ConnectScanner(link()), ScannerMode::Loading);
  const std::vector<Report> reports = scanner().OutputReports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(Slice(reports[0], 0, 12), Hex("BA 4B 0A") + Ascii("%%EnterSet"));
  EXPECT_EQ(Slice(reports[1], 0, 14), Hex("BA 4B 0C") + Ascii("%%SpecCodeFC"));
}

TEST_F(Switch, TextCommandNeedsANormalModeScanner) {
  for (const char* identity : {"loading", "direct", "absent"}) {
    SCOPED_TRACE(identity);
    Start(identity);
    EXPECT_EQ(SendTextCommand(link(), TEXT_ENTER_SET), TextCommandResult::NotDelivered);
    EXPECT_TRUE(window_.events.empty());
    EXPECT_TRUE(scanner().OutputReports().empty());
    // Each pass needs a scanner of its own, so the fixture is taken down by hand before the next
    // Start. GoogleTest calls TearDown once more after the body, when scanner_ is already empty,
    // so TearDown must cope with that.
    TearDown();
    scanner_.reset();
  }
}

// The switch is over at 100 ms; the searches then run at 200, 300, ... so the
// 600th looks at 60100 ms.
struct GiveUpCase {
  // Counted from the end of the switch: 60000 brings the scanner back at 60100 ms, just when the
  // 600th search looks, while 60001 brings it back one millisecond too late.
  std::uint32_t switchMs;
  std::optional<ScannerMode> result;
  // A last search that finds nothing is still followed by 100 ms, so giving up takes 60200 ms.
  std::uint64_t elapsedMs;
  Events events;
};

void PrintTo(const GiveUpCase& c, std::ostream* os) { *os << "switch-ms=" << c.switchMs; }

class SixHundredSearches : public ScannerFixtureOf<::testing::TestWithParam<GiveUpCase>> {};

TEST_P(SixHundredSearches, DecideTheSwitch) {
  Start("normal,switch-ms=" + std::to_string(GetParam().switchMs));
  EXPECT_EQ(ConnectScanner(link()), GetParam().result);
  EXPECT_EQ(window_.events, GetParam().events);
  EXPECT_EQ(scanner().ElapsedMs(), GetParam().elapsedMs);
  // Both rows use up the 600 waiting searches, which pins the limit from both sides: one search
  // fewer would miss the first row's scanner, and one more would find the second row's.
  EXPECT_EQ(scanner().searches, 1u + 2u + 600u);  // the first, one per text, then the waiting
}

INSTANTIATE_TEST_SUITE_P(BackJustInTimeOrNot, SixHundredSearches,
                         ::testing::Values(GiveUpCase{60000, ScannerMode::Loading, 60100, {}},
                                           GiveUpCase{60001, std::nullopt, 60200, {"log:未检测到设备"}}));

TEST_F(Switch, ScannerBackAtOnceIsFoundByTheFirstWaitingSearch) {
  Start("normal,switch-ms=100");
  EXPECT_EQ(ConnectScanner(link()), ScannerMode::Loading);
  // The scanner is back at 100 + 100 = 200 ms, the moment of the first waiting search.
  EXPECT_EQ(scanner().searches, 1u + 2u + 1u);
  EXPECT_EQ(scanner().ElapsedMs(), 200u);
}

}  // namespace
