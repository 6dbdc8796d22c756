// The erase job as its worker runs it: every row of its table with the log,
// boxes, percentages and status in order, the job's end, and
// whether the first sector of the data area was erased.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <ostream>

#include "format/flash_database.h"
#include "loader/flash/erase_job.h"
#include "support/report_bytes.h"
#include "support/scanner_fixture.h"

namespace {

// Progress events as the recording window notes them; LABEL_100 also turns up in rows whose finish
// fails.
const char* const LABEL_0 = "progress:0";
const char* const LABEL_100 = "progress:100";

// One row: how the virtual scanner behaves and what the job must then show. The opening and
// closing events are added by the test, so a row lists only those in between.
struct EraseCase {
  const char* name;
  const char* options;
  Events events;  // between "正在查找设备" and the final lamp
  int status;
  // Tells whether the erase reached the flash, not whether the job succeeded: EraseUnanswered has
  // true here beside status 1.
  bool erased;
  Bytes commands;  // command letters of the reports that reached the scanner
  std::optional<hid::OpenMode> refuseOpen = std::nullopt;
  // With 1, the erase report (47) still arrives and the wait for its answer then fails at once.
  std::optional<unsigned> leaveAfterReport = std::nullopt;
};

// Found by GoogleTest through the argument's namespace; a failure then prints the row's name
// instead of the struct's raw bytes.
void PrintTo(const EraseCase& c, std::ostream* os) { *os << c.name; }

std::string Name(const ::testing::TestParamInfo<EraseCase>& info) { return info.param.name; }

class EraseJob : public ScannerFixtureOf<::testing::TestWithParam<EraseCase>> {
 protected:
  // The loaded data's first sector holds zeros until something erases it.
  void PutLoadedData() {
    // Programming flash only clears bits, so zeros can be put there without an erase, and every
    // byte must change to read 0xFF.
    const Bytes zeros(FLASH_SECTOR_SIZE, 0);
    scanner().Model().Flash().Program(DATA_AREA_ADDRESS, zeros.data(), zeros.size());
  }
  // A single byte other than 0xFF makes this false, so a partly erased sector counts as not
  // erased.
  bool SectorErased() {
    const std::uint8_t* sector = scanner().Model().Flash().Bytes() + DATA_AREA_ADDRESS;
    return std::all_of(sector, sector + FLASH_SECTOR_SIZE, [](std::uint8_t b) { return b == 0xFF; });
  }
};

TEST_P(EraseJob, EndsAsTheTableSays) {
  const EraseCase& c = GetParam();
  Start(c.options);
  scanner().refuseOpen = c.refuseOpen;
  scanner().leaveAfterReport = c.leaveAfterReport;
  PutLoadedData();

  // Called directly, with no thread to wait for, so the checks below can read the window as soon
  // as it returns.
  RunEraseJob(link());

  // The whole list is compared, so an extra, missing or misplaced event fails the row.
  Events want = {"status:3", "log:正在查找设备"};
  want.insert(want.end(), c.events.begin(), c.events.end());
  want.insert(want.end(), {"status:" + std::to_string(c.status), "finished"});
  EXPECT_EQ(window_.events, want);
  EXPECT_EQ(SectorErased(), c.erased);
  EXPECT_EQ(Commands(scanner().OutputReports()), c.commands);
}

const Events ERASED = {LABEL_0, "log:正在擦除数据！！", LABEL_100, "log:删除完成"};
// Puts the two events that precede the erase command before the given ones:
// Erasing({"log:SPI擦除失败!"}) is three events long.
Events Erasing(Events then) {
  Events events = {LABEL_0, "log:正在擦除数据！！"};
  events.insert(events.end(), then.begin(), then.end());
  return events;
}

// The number in stall-after, mute-after and unplug-after counts reports that still work. In normal
// mode two text commands (4B 4B) go first, so stall-after=2 hits the erase, while in loading mode
// 0 does. Once the erase is answered, a failed finish shows its message but the job still ends
// with 100% and status 2.
INSTANTIATE_TEST_SUITE_P(
    Rows, EraseJob,
    ::testing::Values(
        EraseCase{"LoadingMode", "loading", ERASED, 2, true, Hex("47 4A")},
        EraseCase{"NormalMode", "normal", ERASED, 2, true, Hex("4B 4B 47 4A")},
        EraseCase{"DirectMode", "direct", ERASED, 2, true, Hex("64 47 62")},
        EraseCase{"NoScanner", "absent", {"log:未检测到设备"}, 1, false, {}},
        EraseCase{"NeverBackFromTheSwitch", "normal,no-return", {"log:未检测到设备"}, 1, false, Hex("4B 4B")},
        EraseCase{"TextWriteStalls", "normal,stall-after=0", {SYNC_TIMED_OUT_BOX, "log:发送失败！"}, 1, false, {}},
        EraseCase{"DirectModeNotReady", "direct,query=0", {"log:未检测到设备"}, 1, false, Hex("64")},
        EraseCase{"PathCannotBeOpened", "loading", {"log:设备不存在"}, 1, false, {}, hid::OpenMode::Waited},
        EraseCase{
            "EraseWriteStalls", "loading,stall-after=0", Erasing({TIMED_OUT_BOX, "log:Erase烧录失败!"}), 1, false, {}},
        EraseCase{"EraseWriteStallsAfterTheSwitch", "normal,stall-after=2",
                  Erasing({TIMED_OUT_BOX, "log:Erase烧录失败!"}), 1, false, Hex("4B 4B")},
        EraseCase{"EraseUnanswered", "loading,mute-after=0", Erasing({"log:SPI擦除失败!"}), 1, true, Hex("47")},
        // An erase that never got through is no deletion, whatever the protocol counts as done.
        EraseCase{"EraseWriteFailsAtOnce", "loading,unplug-after=0", Erasing({"log:Erase烧录失败!"}), 1, false, {}},
        EraseCase{"EraseAnswerFailsAtOnce", "loading", Erasing({"log:SPI擦除失败!"}), 1, true, Hex("47"), std::nullopt,
                  1},
        EraseCase{"FinishWriteStalls", "loading,stall-after=1",
                  Erasing({TIMED_OUT_BOX, "message:烧录失败!", LABEL_100, "log:删除完成"}), 2, true, Hex("47")},
        EraseCase{"FinishUnanswered", "loading,mute-after=1", Erasing({"message:校验失败!", LABEL_100, "log:删除完成"}),
                  2, true, Hex("47 4A")},
        EraseCase{"DirectFinishUnanswered", "direct,mute-after=2",
                  Erasing({"message:校验失败!", LABEL_100, "log:删除完成"}), 2, true, Hex("64 47 62")}),
    Name);

class EraseReports : public ScannerFixture {};

TEST_F(EraseReports, EraseReportIsTheSameForEveryRun) {
  Start("loading");
  for (int left : {0x00, 0x5A, 0xFF}) {
    // Three different leftovers in the buffer: a field the builder forgot to write would differ
    // between the runs.
    link().Out().fill(static_cast<std::uint8_t>(left));
    RunEraseJob(link());
  }
  const std::vector<Report> erases = WithCommand(scanner().OutputReports(), CMD_ERASE_SECTOR);
  ASSERT_EQ(erases.size(), 3u);
  // Slice takes both ends, so this is eight bytes. The last is the sum of bytes 1 to 6:
  // 47+04+00+12+00+00 = 5D.
  for (const Report& erase : erases) EXPECT_EQ(Slice(erase, 0, 7), Hex("BA 47 04 00 12 00 00 5D"));
}

TEST_F(EraseReports, TextCommandsKeepWhatTheBufferHeld) {
  Start("normal");
  link().Out().fill(0x5A);
  RunEraseJob(link());
  const std::vector<Report> r = scanner().OutputReports();
  ASSERT_EQ(r.size(), 4u);
  // Bytes 13 to 63 are 51 bytes; the second text is two characters longer, so its leftover starts
  // at 15.
  EXPECT_EQ(Slice(r[0], 13, 63), Bytes(51, 0x5A));
  EXPECT_EQ(Slice(r[1], 15, 63), Bytes(49, 0x5A));
  // The erase writes its fields up to byte 7, the finish up to byte 8, hence the different starts
  // here and below.
  EXPECT_EQ(Slice(r[2], 8, 63), Slice(r[1], 8, 63));  // the erase behind "%%SpecCodeFC"
  EXPECT_EQ(Slice(r[3], 9, 63), Slice(r[2], 9, 63));  // the finish behind the erase
}

TEST_F(EraseReports, DirectModeEndsWithFlagZero) {
  Start("direct");
  RunEraseJob(link());
  const std::vector<Report> finishes = WithCommand(scanner().OutputReports(), CMD_FINISH_DIRECT);
  ASSERT_EQ(finishes.size(), 1u);
  EXPECT_EQ(Slice(finishes[0], 1, 3), Hex("62 02 00"));
  // Bytes 4 to 6 are passed over because the builder leaves them as they were.
  EXPECT_EQ(Slice(finishes[0], 7, 8), Hex("50 05"));
  // Bytes{0} is a list of one flag with the value 0, not an empty list.
  EXPECT_EQ(scanner().Model().DirectFinishFlags(), Bytes{0});
}

}  // namespace
