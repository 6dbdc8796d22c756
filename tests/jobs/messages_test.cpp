// The messages table: each failure text, as the jobs fill it in, is known by
// its keyword; texts of progress and texts that only look alike are not.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "link/messages.h"

namespace {

struct KeywordCase {
  std::string shown;
  const char* keyword;  // nullptr: no failure text
};

TEST(Messages, FilledInFailureTextsGiveTheirKeyword) {
  const KeywordCase cases[] = {
      {FillInMessage(MSG_DUPLICATE, 2, 4), "duplicate"},
      {FillInMessage(MSG_BARCODE_TOO_SHORT, 3), "bad-list"},
      {"第3行的条码大于13位,请调整后再重新生成", "bad-list"},  // the line end left off
      {FillInMessage(MSG_IMAGE_TOO_LARGE, 3271316), "too-large"},
      {FillInMessage(MSG_NOT_IN_GBK, {7, "😀", "1F600"}), "encoding"},
      {MSG_TIMED_OUT, "timeout"},
      {MSG_NO_DEVICE, "no-scanner"},
      {MSG_CHECK_FAILED, "verify-failed"},
      {MSG_SPI_WRITE_CHECK_FAILED, "write-failed"},
      {FillInMessage(MSG_RECORD_COUNT, 400), nullptr},
      {MSG_LEAVE_LOADING_MODE, nullptr},
      {FillInMessage(MSG_TEXTS_CUT, 5, 2), nullptr},
      {"第行和第4行条码相同，请更改后再生成", nullptr},  // no number where one belongs
      {std::string("x") + MSG_TIMED_OUT, nullptr},
      {std::string(MSG_NO_DEVICE) + "!", nullptr},
      {"", nullptr},
  };
  for (const KeywordCase& c : cases) {
    const char* got = FailureKeyword(c.shown);
    if (c.keyword == nullptr) EXPECT_EQ(got, nullptr) << c.shown;
    else EXPECT_STREQ(got, c.keyword) << c.shown;
  }
}

TEST(Messages, EveryTextIsInTheTableOnceAndKeywordsAreWords) {
  std::set<std::string> texts;
  for (std::size_t i = 0; i < MESSAGE_COUNT; ++i) {
    EXPECT_TRUE(texts.insert(MESSAGES[i].text).second) << MESSAGES[i].text;
    if (!MESSAGES[i].keyword) continue;
    const std::string keyword = MESSAGES[i].keyword;
    EXPECT_FALSE(keyword.empty());
    for (char c : keyword) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '-') << keyword;
  }
}

TEST(Messages, FillInTakesNumbersAsIntsAndTextsInOrder) {
  EXPECT_EQ(FillInMessage(MSG_DUPLICATE, 2, 15001), "第2行和第15001行条码相同，请更改后再生成");
  EXPECT_EQ(FillInMessage(MSG_ENCODING_READ, {"UTF-16LE"}), "文件为UTF-16LE编码，已转换为GBK");
  EXPECT_EQ(FillInMessage(MSG_NOT_IN_GBK, {12, "𠀀", "20000"}),
            "第12行的字符“𠀀”(U+20000)无法转换为GBK，请更改后再生成");
  // The texts have always shown a number as an int.
  EXPECT_EQ(FillInMessage(MSG_RECORD_COUNT, 0x100000001LL), "有1条");
}

}  // namespace
