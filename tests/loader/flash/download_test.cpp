// The download's failure table on the virtual scanner, run as the load job
// runs it: every row with its log lines and boxes in order, the status, the
// last percentage and the job's end. Also the empty database,
// whose finishing exchange is its only proof, and the bytes that reports
// carry behind their fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <ostream>

#include "format/flash_database.h"
#include "loader/flash/download.h"
#include "support/price_lists.h"
#include "support/report_bytes.h"
#include "support/load_fixture.h"
#include "support/test_image.h"

namespace {

// 200 records of "Name:ok\n": D = 0x500 + 200 x (17 + 1 + 8) = 6480 bytes, so
// two sectors; the second holds 46 blocks.
constexpr std::size_t RECORDS = 200;
constexpr std::size_t DATA_LENGTH = 6480;

// Reports on a loading-mode scanner, counted from 1: sector 0 takes 1 to 159,
// the erase of sector 1 is 160, its block j is written by 161 + 2j and read
// back by 162 + 2j, and the finishing command is 253. A normal-mode scanner
// takes two text commands first, a direct-mode device one query.
constexpr unsigned SECTOR_REPORTS = 1 + 2 * 79;
constexpr unsigned BLOCK5_WRITE = SECTOR_REPORTS + 1 + 1 + 2 * 5;  // 171
constexpr unsigned LAST_READ = SECTOR_REPORTS + 1 + 2 * 46;        // 252
constexpr unsigned FINISH = LAST_READ + 1;                         // 253

std::string After(const char* fault, unsigned reports) { return std::string(fault) + "=" + std::to_string(reports); }

enum class Ending { Failed, LoadingMode, DirectMode };

struct DownloadCase {
  const char* name;
  std::string options;
  Events download;  // the download's own lines and boxes, after "开始加载!"
  Ending ending;
  const char* label;  // the last percentage as the label shows it; "" when never reported
  std::optional<hid::OpenMode> refuseOpen = std::nullopt;
  std::optional<unsigned> leaveAfterReport = std::nullopt;
};

void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.name; }

std::string Name(const ::testing::TestParamInfo<DownloadCase>& info) { return info.param.name; }

using LoadJobDownload = LoadFixtureOf<::testing::TestWithParam<DownloadCase>>;

TEST_P(LoadJobDownload, EndsAsTheTableSays) {
  const DownloadCase& c = GetParam();
  Start(c.options);
  scanner().refuseOpen = c.refuseOpen;
  scanner().leaveAfterReport = c.leaveAfterReport;
  window_.path = folder_.Write("list.txt", PriceList(RECORDS));

  RunLoad();

  Events want = {"status:3",          "log:有200条",   "log:正在检测是否有相同条码",
                 "log:正在转换中...", "log:转换完成!", "log:开始加载!"};
  want.insert(want.end(), c.download.begin(), c.download.end());
  if (c.ending == Ending::Failed) {
    want.push_back("status:1");
  } else {
    want.push_back("log:完成！！");
    if (c.ending == Ending::LoadingMode) want.push_back("log:请双击按钮退出加载模式！！");
    want.push_back("status:2");
  }
  want.insert(want.end(), {"finished"});
  EXPECT_EQ(window_.WithoutLabels(), want);
  EXPECT_EQ(window_.label, c.label);
  if (c.ending == Ending::Failed) {  // no finishing command after a failure
    const Bytes sent = Commands(scanner().OutputReports());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), CMD_FINISH_LOADING), 0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), CMD_FINISH_DIRECT), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LoadJobDownload,
    ::testing::Values(
        DownloadCase{"NoScanner", "absent", {"log:未检测到设备"}, Ending::Failed, ""},
        DownloadCase{"NeverBackFromTheSwitch", "normal,no-return", {"log:未检测到设备"}, Ending::Failed, ""},
        DownloadCase{"DirectModeNotReady", "direct,query=0", {"log:未检测到设备"}, Ending::Failed, ""},
        DownloadCase{"PathCannotBeOpened", "loading", {"log:设备不存在"}, Ending::Failed, "0%", hid::OpenMode::Waited},
        // The query takes a path it cannot open for ready; the download's open then fails too.
        DownloadCase{"DirectPathCannotBeOpened",
                     "direct",
                     {"log:设备不存在", "log:设备不存在"},
                     Ending::Failed,
                     "0%",
                     hid::OpenMode::Waited},
        DownloadCase{"FirstEraseWriteStallsInNormalMode",
                     "normal,stall-after=2",
                     {TIMED_OUT_BOX, "log:Erase烧录失败!"},
                     Ending::Failed,
                     "0%"},
        DownloadCase{"FirstEraseWriteStallsInDirectMode",
                     "direct,stall-after=1",
                     {TIMED_OUT_BOX, "log:Erase烧录失败!"},
                     Ending::Failed,
                     "0%"},
        DownloadCase{"SecondEraseWriteStalls",
                     After("loading,stall-after", SECTOR_REPORTS),
                     {TIMED_OUT_BOX, "log:Erase烧录失败!"},
                     Ending::Failed,
                     "65%"},
        DownloadCase{"SecondEraseUnanswered",
                     After("loading,mute-after", SECTOR_REPORTS),
                     {"log:SPI擦除失败!"},
                     Ending::Failed,
                     "65%"},
        DownloadCase{"BlockWriteStalls",
                     After("loading,stall-after", BLOCK5_WRITE - 1),
                     {TIMED_OUT_BOX, "log:WRITE烧录失败!"},
                     Ending::Failed,
                     "69%"},
        DownloadCase{"BlockWriteUnanswered",
                     After("loading,mute-after", BLOCK5_WRITE - 1),
                     {"log:SPI写入校验失败!"},
                     Ending::Failed,
                     "69%"},
        DownloadCase{"BlockReadStalls",
                     After("loading,stall-after", BLOCK5_WRITE),
                     {TIMED_OUT_BOX, "log:SPI读取烧录失败!"},
                     Ending::Failed,
                     "69%"},
        DownloadCase{"BlockReadUnanswered",
                     After("loading,mute-after", BLOCK5_WRITE),
                     {"log:SPI读取校验失败!"},
                     Ending::Failed,
                     "69%"},
        DownloadCase{"BlockReadsBackWrong",
                     After("loading,corrupt-after", BLOCK5_WRITE),
                     {"log:校验失败!"},
                     Ending::Failed,
                     "69%"},
        DownloadCase{"LastByteOfTheLastBlockReadsBackWrong",
                     After("loading,corrupt-after", LAST_READ - 1),
                     {"log:校验失败!"},
                     Ending::Failed,
                     "100%"},
        // A read-back whose transfer failed at once proves nothing.
        DownloadCase{
            "ReadBackFailsAtOnce", "loading", {"log:校验失败!"}, Ending::Failed, "69%", std::nullopt, BLOCK5_WRITE + 1},
        DownloadCase{"UnpluggedAtABlockWrite",
                     After("loading,unplug-after", BLOCK5_WRITE - 1),
                     {"log:校验失败!"},
                     Ending::Failed,
                     "69%"},
        DownloadCase{"FinishWriteStalls",
                     After("loading,stall-after", FINISH - 1),
                     {TIMED_OUT_BOX, "message:烧录失败!", "log:加载完成"},
                     Ending::LoadingMode,
                     "100%"},
        DownloadCase{"FinishUnanswered",
                     After("loading,mute-after", FINISH - 1),
                     {"message:校验失败!", "log:加载完成"},
                     Ending::LoadingMode,
                     "100%"},
        // With data read back, a finish that fails at once is only ignored.
        DownloadCase{"FinishFailsAtOnce",
                     After("loading,unplug-after", FINISH - 1),
                     {"log:加载完成"},
                     Ending::LoadingMode,
                     "100%"},
        DownloadCase{"DirectFinishWriteStalls",
                     After("direct,stall-after", FINISH),
                     {TIMED_OUT_BOX, "message:烧录失败!", "log:加载完成"},
                     Ending::DirectMode,
                     "100%"},
        DownloadCase{"DirectFinishUnanswered",
                     After("direct,mute-after", FINISH),
                     {"message:校验失败!", "log:加载完成"},
                     Ending::DirectMode,
                     "100%"}),
    Name);

// --- the empty database --------------------------------------------------------

struct EmptyCase {
  const char* name;
  const char* options;
  Events events;
  DownloadEnd result;
  const char* label;
  std::optional<unsigned> leaveAfterReport = std::nullopt;
};

void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

std::string EmptyName(const ::testing::TestParamInfo<EmptyCase>& info) { return info.param.name; }

class EmptyDownload : public ScannerFixtureOf<::testing::TestWithParam<EmptyCase>> {};

TEST_P(EmptyDownload, StandsOrFallsWithTheFinishingExchange) {
  Start(GetParam().options);
  scanner().leaveAfterReport = GetParam().leaveAfterReport;
  PutTestImage(0);
  EXPECT_EQ(DownloadTestImage(link()), GetParam().result);
  EXPECT_EQ(window_.WithoutLabels(), GetParam().events);
  EXPECT_EQ(window_.label, GetParam().label);
  const Bytes sent = Commands(scanner().OutputReports());
  EXPECT_EQ(std::count(sent.begin(), sent.end(), CMD_ERASE_SECTOR), 0);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), CMD_WRITE_BLOCK), 0);
  const ScannerModel& model = scanner().Model();
  if (GetParam().result == DownloadEnd::LoadingMode) {
    EXPECT_EQ(model.LoadingFinishes(), 1u);
  }
  if (GetParam().result == DownloadEnd::DirectMode) {
    EXPECT_EQ(model.DirectFinishFlags(), Bytes{1});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EmptyDownload,
    ::testing::Values(
        EmptyCase{"LoadingMode", "loading", {"log:开始加载!", "log:加载完成"}, DownloadEnd::LoadingMode, "100%"},
        EmptyCase{"DirectMode", "direct", {"log:开始加载!", "log:加载完成"}, DownloadEnd::DirectMode, "100%"},
        EmptyCase{"FinishWriteStalls",
                  "loading,stall-after=0",
                  {"log:开始加载!", TIMED_OUT_BOX, "message:烧录失败!", "log:校验失败!"},
                  DownloadEnd::Failed,
                  "0%"},
        EmptyCase{"FinishUnanswered",
                  "loading,mute-after=0",
                  {"log:开始加载!", "message:校验失败!", "log:校验失败!"},
                  DownloadEnd::Failed,
                  "0%"},
        EmptyCase{"FinishWriteFailsAtOnce",
                  "loading,unplug-after=0",
                  {"log:开始加载!", "log:校验失败!"},
                  DownloadEnd::Failed,
                  "0%"},
        EmptyCase{
            "FinishAnswerFailsAtOnce", "loading", {"log:开始加载!", "log:校验失败!"}, DownloadEnd::Failed, "0%", 1},
        EmptyCase{"DirectFinishUnanswered",
                  "direct,mute-after=1",
                  {"log:开始加载!", "message:校验失败!", "log:校验失败!"},
                  DownloadEnd::Failed,
                  "0%"}),
    EmptyName);

// --- a read-back of zeros ---------------------------------------------------------

// A block of zeros read back as zeros verifies, unless the read failed at once
// and the zeros are only the cleared input report.
struct ZeroCase {
  const char* name;
  std::optional<unsigned> leaveAfterReport;
  Events events;
  DownloadEnd result;
};

void PrintTo(const ZeroCase& c, std::ostream* os) { *os << c.name; }

std::string ZeroName(const ::testing::TestParamInfo<ZeroCase>& info) { return info.param.name; }

class ZeroBlock : public ScannerFixtureOf<::testing::TestWithParam<ZeroCase>> {};
using ZeroBlockReport = ScannerFixture;

TEST_P(ZeroBlock, VerifiesOnlyWhatTheScannerSent) {
  Start("loading");
  scanner().leaveAfterReport = GetParam().leaveAfterReport;
  PutTestImage(52, /*zeros=*/true);
  EXPECT_EQ(DownloadTestImage(link()), GetParam().result);
  EXPECT_EQ(window_.WithoutLabels(), GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ZeroBlock,
    ::testing::Values(ZeroCase{"ReadBack", std::nullopt, {"log:开始加载!", "log:加载完成"}, DownloadEnd::LoadingMode},
                      // reports: 1 the erase, 2 the write, 3 the read-back
                      ZeroCase{"ReadBackFailsAtOnce", 3, {"log:开始加载!", "log:校验失败!"}, DownloadEnd::Failed},
                      ZeroCase{"WriteAnswerFailsAtOnce", 2, {"log:开始加载!", "log:校验失败!"}, DownloadEnd::Failed}),
    ZeroName);

// Where the read-back differed goes with the failure; a read-back that
// brought nothing is the scanner gone from the bus, not its flash.
TEST_F(ZeroBlockReport, TheReadBacksAddressAndKeyword) {
  Start("loading,corrupt-after=2");
  PutTestImage(52);
  EXPECT_EQ(DownloadTestImage(link()), DownloadEnd::Failed);
  EXPECT_EQ(window_.Of("verify"), (Events{std::to_string(DATA_AREA_ADDRESS + 51)}));
  EXPECT_EQ(window_.keywords, (std::vector<std::string>{"verify-failed"}));
  TearDown();
  Start("loading");
  scanner().leaveAfterReport = 2;  // the erase and the write are answered; the read-back fails at once
  PutTestImage(52);
  EXPECT_EQ(DownloadTestImage(link()), DownloadEnd::Failed);
  EXPECT_EQ(window_.Of("verify-nothing"), (Events{std::to_string(DATA_AREA_ADDRESS)}));
  EXPECT_EQ(window_.keywords.back(), "scanner-gone");
}

// --- bytes behind the fields -------------------------------------------------------

class DownloadReports : public ScannerFixture {};

TEST_F(DownloadReports, TextCommandsFollowTheClearedBuffer) {
  Start("normal");
  PutTestImage(1);
  link().Out().fill(0x5A);
  ASSERT_EQ(DownloadTestImage(link()), DownloadEnd::LoadingMode);
  const std::vector<Report> reports = scanner().OutputReports();
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(Slice(reports[0], 1, 2), Hex("4B 0A"));
  EXPECT_EQ(Slice(reports[0], 13, 63), Bytes(51, 0));
  EXPECT_EQ(Slice(reports[1], 1, 2), Hex("4B 0C"));
  EXPECT_EQ(Slice(reports[1], 15, 63), Bytes(49, 0));
}

TEST_F(DownloadReports, SecondEraseCarriesTheLastReadBehindItsSum) {
  Start("loading");
  PutTestImage(8192);
  ASSERT_EQ(DownloadTestImage(link()), DownloadEnd::LoadingMode);
  const std::vector<Report> r = scanner().OutputReports();
  ASSERT_EQ(r.size(), 2 * SECTOR_REPORTS + 1);
  const Report& lastRead = r[SECTOR_REPORTS - 1];
  const Report& erase = r[SECTOR_REPORTS];
  EXPECT_EQ(Slice(lastRead, 1, 7), Hex("49 05 00 12 0F D8 28"));  // block 78: 40 bytes at 0x120FD8
  EXPECT_EQ(Slice(erase, 1, 7), Hex("47 04 00 12 10 00 6D"));
  EXPECT_EQ(Slice(erase, 8, 63), Slice(lastRead, 8, 63));
  EXPECT_NE(Slice(erase, 9, 46), Bytes(38, 0));  // data of the last write, still there
}

}  // namespace
