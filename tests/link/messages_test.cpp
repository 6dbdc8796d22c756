// The messages table: each failure text, as the jobs fill it in, is known by
// its keyword; texts of progress and texts that only look alike are not.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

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

// The cells of a Markdown table row, trimmed: "| a |  | b |" gives a, "", b.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  for (std::size_t at = 1, bar; (bar = row.find('|', at)) != std::string::npos; at = bar + 1) {
    const std::size_t first = row.find_first_not_of(' ', at);
    const std::size_t last = row.find_last_not_of(' ', bar - 1);
    cells.push_back(first < bar ? row.substr(first, last + 1 - first) : "");
  }
  return cells;
}

// The README's tables of messages and keywords: what a user who reads no
// Chinese looks a message up in. Every text of the table, and every keyword
// of the command line's own, has its row there.
TEST(Messages, TheReadmeHasARowForEveryTextAndKeyword) {
  std::ifstream in(QUENLAR_README);
  ASSERT_TRUE(in) << QUENLAR_README;
  std::map<std::string, std::string> keywordOf;  // a text of the first column -> its keyword
  std::set<std::string> ownKeywords;
  std::string line, table;
  while (std::getline(in, line)) {
    if (line.rfind("| Message | Keyword |", 0) == 0 || line.rfind("| Keyword | Meaning |", 0) == 0) table = line;
    else if (line.rfind("|", 0) != 0) table.clear();
    if (table.empty() || line == table || line.rfind("|---", 0) == 0) continue;
    const std::vector<std::string> cells = Cells(line);
    ASSERT_GE(cells.size(), 3u) << line;
    if (table.rfind("| Keyword", 0) == 0) {
      ownKeywords.insert(cells[0]);
      continue;
    }
    // Texts that mean the same share a row: "A / B".
    for (std::size_t at = 0; at <= cells[0].size();) {
      std::size_t slash = cells[0].find(" / ", at);
      if (slash == std::string::npos) slash = cells[0].size();
      keywordOf[cells[0].substr(at, slash - at)] = cells[1];
      at = slash + 3;
    }
  }
  ASSERT_FALSE(keywordOf.empty()) << "no table of messages in " << QUENLAR_README;
  for (std::size_t i = 0; i < MESSAGE_COUNT; ++i) {
    std::string text = MESSAGES[i].text;
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    const auto row = keywordOf.find(text);
    ASSERT_NE(row, keywordOf.end()) << "no row for " << text;
    EXPECT_EQ(row->second, MESSAGES[i].keyword ? MESSAGES[i].keyword : "") << text;
  }
  for (const char* keyword : OWN_KEYWORDS) EXPECT_EQ(ownKeywords.count(keyword), 1u) << keyword;
}

}  // namespace
