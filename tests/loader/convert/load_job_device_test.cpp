// The load job end to end on the virtual scanner: each outcome of its table,
// a successful load from each identity with every barcode then scanned, an
// empty database, and a full-size load of close to 2 MB.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "format/flash_database.h"
#include "loader/convert/barcode_list.h"
#include "loader/flash/download.h"
#include "loader/flash/image_buffer.h"
#include "support/price_lists.h"
#include "support/report_bytes.h"
#include "support/load_fixture.h"

namespace {

const Events CONVERTED_200 = {"status:3", "log:有200条", "log:正在检测是否有相同条码", "log:正在转换中...",
                              "log:转换完成!"};
const Events FINISHED = {"finished"};

Events Then(Events first, const Events& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

std::string Log(const std::string& text) { return "log:" + text; }

// --- outcomes that end before the download, and a failed download ------------

struct OutcomeCase {
  const char* name;
  const char* options;
  std::string (*list)();  // the file's bytes; nullptr: no file at the path
  Events events;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

std::string OutcomeName(const ::testing::TestParamInfo<OutcomeCase>& info) { return info.param.name; }

using LoadOutcome = LoadFixtureOf<::testing::TestWithParam<OutcomeCase>>;

TEST_P(LoadOutcome, EndsAsTheTableSays) {
  Start(GetParam().options);
  window_.path = GetParam().list ? folder_.Write("list.txt", GetParam().list()) : folder_.PathOf("none.txt");
  RunLoad();
  EXPECT_EQ(window_.events, GetParam().events);
}

std::string TooLarge() { return "Code" + std::string(0x200001 - 4, ' '); }
std::string LongBarcode() { return "Code\tName\n6900000000000\ta\n69000000000001\tb\n"; }
std::string ShortBarcode() { return "Code\tName\n690000000000\ta\n"; }
std::string TooMany() { return PriceList(15001); }
std::string Duplicate() { return PriceList(5) + RecordBarcode(1) + "\tagain\n"; }  // line 7 repeats line 3
// 15000 texts of 200 bytes each (the longer rest is cut): 3,271,316 image bytes.
std::string LongTexts() {
  std::string file = "Code\t" + std::string(150, 'N') + "\n";
  for (std::size_t k = 0; k < 15000; ++k) file += RecordBarcode(k) + "\t" + std::string(60, 'v') + "\n";
  return file;
}
std::string Fine() { return PriceList(200); }

const char* const CHECKED_15000[] = {"log:有15000条", "log:正在检测是否有相同条码", "log:正在转换中..."};

INSTANTIATE_TEST_SUITE_P(
    Rows, LoadOutcome,
    ::testing::Values(
        OutcomeCase{"NoFile", "loading", nullptr, Then({"status:3", Log(MSG_CANNOT_OPEN), "status:1"}, FINISHED)},
        OutcomeCase{"FileTooLarge", "loading", TooLarge,
                    Then({"status:3", Log(MSG_FILE_TOO_LARGE), "status:1"}, FINISHED)},
        OutcomeCase{"BarcodeTooLong", "loading", LongBarcode,
                    Then({"status:3", "log:第3行的条码大于13位,请调整后再重新生成\r\n", "status:1"}, FINISHED)},
        OutcomeCase{"BarcodeTooShort", "loading", ShortBarcode,
                    Then({"status:3", "log:第2行的条码小于13位,请调整后再重新生成\r\n", "status:1"}, FINISHED)},
        OutcomeCase{"TooManyRecords", "loading", TooMany,
                    Then({"status:3", "log:有15001条", Log(MSG_TOO_MANY_RECORDS), "status:1"}, FINISHED)},
        OutcomeCase{"EqualBarcodes", "loading", Duplicate,
                    Then({"status:3", "log:有6条", "log:正在检测是否有相同条码",
                          "log:第3行和第7行条码相同，请更改后再生成", "status:1"},
                         FINISHED)},
        OutcomeCase{"TextsDoNotFit", "loading", LongTexts,
                    Then({"status:3", CHECKED_15000[0], Log(FillInMessage(MSG_TEXTS_CUT, 2, 15000)), CHECKED_15000[1],
                          CHECKED_15000[2], Log(FillInMessage(MSG_IMAGE_TOO_LARGE, 3271316)), "status:1"},
                         FINISHED)},
        OutcomeCase{"DownloadFailed", "absent", Fine,
                    Then(CONVERTED_200, Then({"log:开始加载!", "log:未检测到设备", "status:1"}, FINISHED))}),
    OutcomeName);

#ifndef _WIN32
// Only a regular file is read as a list, and not while another program
// writes it: the dialogs' load job says it cannot open the others at once
// (a FIFO without a writer would block a plain open for ever) and sends the
// scanner nothing.
struct UnreadableCase {
  const char* name;
  // The path to load; may keep a descriptor open in `held`.
  std::string (*make)(const TempFolder& folder, int& held);
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

using UnreadableList = LoadFixtureOf<::testing::TestWithParam<UnreadableCase>>;

TEST_P(UnreadableList, IsRefusedAtOnceWithTheOpenFailure) {
  Start("loading");
  int held = -1;
  window_.path = GetParam().make(folder_, held);
  RunLoad();
  if (held >= 0) ::close(held);
  EXPECT_EQ(window_.events, Then({"status:3", Log(MSG_CANNOT_OPEN), "status:1"}, FINISHED));
  EXPECT_TRUE(scanner().OutputReports().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UnreadableList,
    ::testing::Values(UnreadableCase{"Fifo",
                                     [](const TempFolder& f, int&) {
                                       const std::string path = f.PathOf("list.txt");
                                       EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
                                       return path;
                                     }},
                      UnreadableCase{"Folder", [](const TempFolder& f, int&) { return f.PathOf(""); }},
                      UnreadableCase{"EndlessDevice", [](const TempFolder&, int&) { return std::string("/dev/zero"); }},
                      UnreadableCase{"BeingWritten",
                                     [](const TempFolder& f, int& held) {
                                       const std::string path = f.Write("list.txt", PriceList(5));
                                       held = ::open(path.c_str(), O_WRONLY | O_APPEND);
                                       EXPECT_GE(held, 0);
                                       return path;
                                     }}),
    [](const ::testing::TestParamInfo<UnreadableCase>& row) { return std::string(row.param.name); });
#endif

// --- successful loads ----------------------------------------------------------

struct ModeCase {
  const char* identity;
  Events ending;  // after "加载完成"
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.identity; }

std::string ModeName(const ::testing::TestParamInfo<ModeCase>& info) { return info.param.identity; }

using LoadedFrom = LoadFixtureOf<::testing::TestWithParam<ModeCase>>;

TEST_P(LoadedFrom, LogsEveryStepAndEachBarcodeScansToItsText) {
  Start(GetParam().identity);
  std::string file = "Code\tName\tPrice\n";
  for (std::size_t k = 0; k < 200; ++k)
    file += RecordBarcode((k * 37) % 200) + "\titem " + std::to_string((k * 37) % 200) + "\t1.50\n";
  window_.path = folder_.Write("list.txt", file);

  RunLoad();

  EXPECT_EQ(window_.WithoutLabels(),
            Then(CONVERTED_200, Then(Then({"log:开始加载!", "log:加载完成"}, GetParam().ending), FINISHED)));
  const std::vector<std::string> labels = Labels();
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels.front(), "0%");
  EXPECT_EQ(labels.back(), "100%");
  for (std::size_t k = 0; k < 200; ++k)
    EXPECT_EQ(scanner().Scan(RecordBarcode(k)).value_or("none"), "Name:item " + std::to_string(k) + "\nPrice:1.50\n")
        << k;
  EXPECT_FALSE(scanner().Scan(RecordBarcode(200)).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Identities, LoadedFrom,
    ::testing::Values(ModeCase{"loading", {"log:完成！！", "log:请双击按钮退出加载模式！！", "status:2"}},
                      ModeCase{"normal", {"log:完成！！", "log:请双击按钮退出加载模式！！", "status:2"}},
                      ModeCase{"direct", {"log:完成！！", "status:2"}}),
    ModeName);

using LoadJob = LoadFixtureOf<>;

TEST_F(LoadJob, FailedChecksSendNothingToTheScanner) {
  Start("loading");
  for (std::string (*list)() : {LongBarcode, ShortBarcode, Duplicate}) {
    window_.path = folder_.Write("list.txt", list());
    RunLoad();
  }
  EXPECT_TRUE(scanner().OutputReports().empty());
  EXPECT_TRUE(Labels().empty());
}

TEST_F(LoadJob, TitleLineAloneIsRefusedAndNothingIsSent) {
  // Once such a list loaded an empty database over the scanner's records.
  Start("loading");
  window_.path = folder_.Write("list.txt", "Code\tName\n");
  RunLoad();
  EXPECT_EQ(window_.WithoutLabels(),
            (Events{"status:3", std::string("log:") + MSG_EMPTY_LIST, "status:1", "finished"}));
  EXPECT_TRUE(scanner().OutputReports().empty());
}

// 15000 records whose texts are 121 bytes each (a GBK title padded to 100
// bytes, ":", a 19-byte value, LF): E = 0x524 + 15000 x 139 = 2,086,316.
constexpr std::size_t FULL_RECORDS = 15000;
const std::string WIDE_TITLE = "\xC3\xFB\xB3\xC6" + std::string(96, 'x');  // GBK for "name", then padding

std::string ValueOf(std::size_t k) {
  char value[32];
  std::snprintf(value, sizeof value, "price-%013zu", k);
  return value;
}

TEST_F(LoadJob, FullSizeLoadScansEveryBarcodeToItsText) {
  Start("normal");
  std::string file = "Code\t" + WIDE_TITLE + "\n";
  for (std::size_t i = 0; i < FULL_RECORDS; ++i) {
    const std::size_t k = (i * 7919) % FULL_RECORDS;  // a permutation: the job must sort
    file += RecordBarcode(k) + "\t" + ValueOf(k) + "\n";
  }
  window_.path = folder_.Write("list.txt", file);

  RunLoad();

  EXPECT_EQ(window_.WithoutLabels(),
            (Events{"status:3", "log:有15000条", "log:正在检测是否有相同条码", "log:正在转换中...", "log:转换完成!",
                    "log:开始加载!", "log:加载完成", "log:完成！！", "log:请双击按钮退出加载模式！！", "status:2",
                    "finished"}));
  const std::size_t imageEnd = ReadLe32(image_.data()) + 8;
  EXPECT_EQ(imageEnd, 2086316u);
  const std::size_t blocks = WithCommand(scanner().OutputReports(), CMD_WRITE_BLOCK).size();
  EXPECT_EQ(blocks, 40239u);  // 509 full sectors of 79 blocks, then 28 blocks

  // The percentage climbs by at most one per block and never passes 100.
  const std::vector<std::string> labels = Labels();
  ASSERT_GE(labels.size(), 2u);
  EXPECT_LE(labels.size(), blocks + 2);
  EXPECT_EQ(labels.front(), "0%");
  EXPECT_EQ(labels.back(), "100%");
  int previous = 0;
  for (std::size_t i = 1; i + 1 < labels.size(); ++i) {
    const int percent = std::stoi(labels[i]);
    EXPECT_LE(percent, 100);
    EXPECT_TRUE(percent == previous + 1 || (percent == 100 && previous == 100)) << labels[i] << " after " << previous;
    previous = percent;
  }

  std::size_t found = 0;
  for (std::size_t k = 0; k < FULL_RECORDS; ++k)
    found += scanner().Scan(RecordBarcode(k)) == WIDE_TITLE + ":" + ValueOf(k) + "\n";
  EXPECT_EQ(found, FULL_RECORDS);
}

}  // namespace
