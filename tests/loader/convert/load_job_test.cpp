/*
 * Runs the conversion of a barcode list into a database image and checks what it reports, stage by
 * stage. A test usually builds the list's bytes, the fixture writes them to a temporary file, and
 * the conversion sends its events to a recording window. The tests compare those events in order,
 * because their order shows which stage stopped a run; a refused list ends with "status:1".
 * Events, settings and image last for a whole test, so one that converts twice must clear the
 * events in between.
 */
#include "loader/convert/load_job.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "loader/convert/barcode_list.h"
#include "support/recording_report.h"
#include "support/temp_file.h"

namespace {

class ConvertJob : public ::testing::Test {
 protected:
  std::vector<std::string> Run(const std::string& path) {
    settings_.listPath = path;
    ok_ = ConvertBarcodeList(settings_, window_, image_, &end_).IsDone();
    return window_.events;
  }
  std::vector<std::string> RunOn(const std::string& bytes) { return Run(folder_.Write("list.txt", bytes)); }

  static std::string Records(std::size_t n, const std::string& text = "A") {
    std::string file = "Code\tName\n";
    for (std::size_t k = 0; k < n; ++k) file += std::to_string(6900000000000ULL + k) + "\t" + text + "\n";
    return file;
  }
  // Relies on the image holding 0xFF before the run, so a stage that wrote other bytes before
  // failing shows up here.
  bool ImageAllFF() const {
    return std::all_of(image_.data(), image_.data() + image_.size(), [](std::uint8_t b) { return b == 0xFF; });
  }

  RecordingReport window_;
  ImageBuffer image_;
  JobSettings settings_;
  TempFolder folder_;
  bool ok_ = false;
  std::size_t end_ = 0;
};

using Events = std::vector<std::string>;

TEST_F(ConvertJob, LogsEachStageOfASoundList) {
  EXPECT_EQ(RunOn(Records(3)),
            (Events{"status:3", "log:有3条", "log:正在检测是否有相同条码", "log:正在转换中...", "log:转换完成!"}));
  EXPECT_TRUE(ok_);
  // Each record takes 17 bytes plus 8 for its text, the 7 of "Name:A\n" and one more: 1316 + 51 +
  // 24 = 1391.
  EXPECT_EQ(end_, 0x524u + 3 * 17 + 3 * 8);
}

TEST_F(ConvertJob, BlankLinesAreCountedInOneLineAndNameTheLinesAsTheFileHasThem) {
  // Lines 3 and 5 are blank, with --no-check13 as without it; line 6 repeats line 2.
  for (const bool check13 : {true, false}) {
    settings_.check13 = check13;
    window_.events.clear();
    EXPECT_EQ(RunOn("Code\tName\r\n6900000000000\tA\r\n\r\n6900000000001\tB\r\n \t\t \r\n6900000000000\tC\r\n"),
              (Events{"status:3", "log:有3条", "log:已跳过2个空行", "log:正在检测是否有相同条码",
                      "log:第2行和第6行条码相同，请更改后再生成", "status:1"}));
  }
}

TEST_F(ConvertJob, FileThatCannotBeOpened) {
  for (const std::string& path : {std::string(), folder_.PathOf("missing.txt"), folder_.PathOf("")}) {
    window_.events.clear();
    EXPECT_EQ(Run(path), (Events{"status:3", std::string("log:") + MSG_CANNOT_OPEN, "status:1"})) << path;
    EXPECT_FALSE(ok_);
  }
}

TEST_F(ConvertJob, SizeLimitIsTwoMegabytesInclusive) {
  const std::string head = "Code\tName\n6900000000000\tA";
  // The spaces only lengthen the single record's text: 25 + 2,097,127 = 2,097,152 bytes, still a
  // valid list.
  const std::string exact = head + std::string(0x200000 - head.size(), ' ');
  EXPECT_EQ(RunOn(exact).back(), "log:转换完成!");
  window_.events.clear();
  EXPECT_EQ(RunOn(exact + " "), (Events{"status:3", std::string("log:") + MSG_FILE_TOO_LARGE, "status:1"}));
}

TEST_F(ConvertJob, FifteenThousandRecordsPassAndOneMoreFails) {
  EXPECT_EQ(RunOn(Records(15000))[1], "log:有15000条");
  EXPECT_TRUE(ok_);
  window_.events.clear();
  // The count is logged before the limit stops the run, and the duplicate check never starts.
  EXPECT_EQ(RunOn(Records(15001)),
            (Events{"status:3", "log:有15001条", std::string("log:") + MSG_TOO_MANY_RECORDS, "status:1"}));
}

TEST_F(ConvertJob, DuplicatesStopBeforeTheImageIsTouched) {
  std::string file = Records(5);
  file += "6900000000001\tagain\n";  // line 7 repeats line 3
  EXPECT_EQ(RunOn(file), (Events{"status:3", "log:有6条", "log:正在检测是否有相同条码",
                                 "log:第3行和第7行条码相同，请更改后再生成", "status:1"}));
  EXPECT_TRUE(ImageAllFF());
}

TEST_F(ConvertJob, BarcodeRuleFollowsTheCheckBox) {
  const std::string file = "Code\tName\n123\tMilk\n";
  // A short barcode ends the run before the record count is logged.
  EXPECT_EQ(RunOn(file), (Events{"status:3", "log:第2行的条码小于13位,请调整后再重新生成\r\n", "status:1"}));
  window_.events.clear();
  settings_.check13 = false;
  EXPECT_EQ(RunOn(file).back(), "log:转换完成!");
}

TEST_F(ConvertJob, AListWithoutRecordsIsRefused) {
  // Loading it would clear the scanner's database: that is the erase job's.
  for (const char* file : {"Code\tName\n", "Code\tName\r\n\r\n \t \r\n", "Code\tName\r\r\r"}) {
    window_.events.clear();
    EXPECT_EQ(RunOn(file), (Events{"status:3", std::string("log:") + MSG_EMPTY_LIST, "status:1"})) << file;
    EXPECT_FALSE(ok_);
    EXPECT_TRUE(ImageAllFF());
  }
}

TEST_F(ConvertJob, EmptyFileIsRejected) {
  EXPECT_EQ(RunOn(""), (Events{"status:3", std::string("log:") + MSG_EMPTY_FILE, "status:1"}));
}

TEST_F(ConvertJob, TextsThatDoNotFitTheImageAreRejectedWithoutWriting) {
  // 15000 records of 200-byte texts need 3,271,316 bytes.
  const std::string title = std::string(150, 'N');
  std::string file = "Code\t" + title + "\n";
  for (std::size_t k = 0; k < 15000; ++k)
    file += std::to_string(6900000000000ULL + k) + "\t" + std::string(60, 'v') + "\n";
  const Events events = RunOn(file);
  EXPECT_FALSE(ok_);
  EXPECT_EQ(events.back(), "status:1");
  // Title, colon, 60 letters and line end would make 212 bytes, but a text counts as 200: 1316 +
  // 15000 x (17 + 1 + 200) = 3271316.
  EXPECT_EQ(events[events.size() - 2], "log:" + FillInMessage(MSG_IMAGE_TOO_LARGE, 3271316));
  EXPECT_TRUE(ImageAllFF());
}

}  // namespace
