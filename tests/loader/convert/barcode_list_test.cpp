#include "loader/convert/barcode_list.h"

#include <gtest/gtest.h>

#include <random>

#include "support/reference_list_algorithms.h"

namespace {

// Gives back the whole 13-byte field with its 0xFF fill, so a short barcode has to be compared
// with Filled("123") and not with "123".
std::string Field(const BarcodeField& f) { return std::string(f.begin(), f.end()); }
// Takes at most 13 bytes: the subtraction is unsigned, and a longer barcode would ask for an
// enormous fill.
std::string Filled(std::string barcode) { return barcode + std::string(13 - barcode.size(), '\xFF'); }

ListOptions Checking(bool check13, ListSeparator separator = ListSeparator::Auto, bool csv = false,
                     bool literalQuotes = false) {
  ListOptions options;
  options.check13 = check13;
  options.separator = separator;
  options.csv = csv;
  options.literalQuotes = literalQuotes;
  return options;
}

// For files that must parse. The EXPECT does not stop the test, so after a failure the caller
// still gets the list as the parser left it, and the parser's message is in the output.
BarcodeList Parse(const std::string& bytes, bool check13, std::string* message = nullptr) {
  BarcodeList list;
  std::string m;
  EXPECT_TRUE(ParseBarcodeList(bytes, Checking(check13), list, m)) << m;
  if (message) *message = m;
  return list;
}

// For files that must be refused; what the parser had put in the list by then is dropped, and the
// message alone is compared.
std::string ParseError(const std::string& bytes, bool check13) {
  BarcodeList list;
  std::string m;
  EXPECT_FALSE(ParseBarcodeList(bytes, Checking(check13), list, m));
  return m;
}

// Index 0 of records is not a barcode record, which is why the first one is records[1] while
// RecordCount is 1. Titles are indexed by column in the same way, column 0 being the barcode, and
// are stored with their colon. A text is one "title:value" line per value, so the second file,
// whose row ends after the name, gets no Price line.
TEST(BarcodeList, ReadsTheWorkedExample) {
  BarcodeList list = Parse("Code\tName\tPrice\n6901234567892\tWater\t2.00\n", true);
  ASSERT_EQ(list.RecordCount(), 1u);
  EXPECT_EQ(Field(list.records[1].barcode), "6901234567892");
  EXPECT_EQ(list.Text(1), "Name:Water\nPrice:2.00\n");
  EXPECT_EQ(list.titles[1], "Name:");
  EXPECT_EQ(list.titles[2], "Price:");

  list = Parse("Code\tName\tPrice\n123\tMilk\n", false);
  EXPECT_EQ(Field(list.records[1].barcode), Filled("123"));
  EXPECT_EQ(list.Text(1), "Name:Milk\n");
}

// The last three fields have defaults, so a row names them just when it departs from an
// unquoted-by-option TAB list. The file is given as bytes, which lets a row hold GBK text and bare
// CRs.
struct TextCase {
  const char* name;
  std::string file;
  bool check13;
  std::vector<std::pair<std::string, std::string>> records;  // barcode field, text
  ListSeparator separator = ListSeparator::Auto;
  bool csv = false;  // the list is named *.csv
  bool literalQuotes = false;
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class BarcodeListText : public ::testing::TestWithParam<TextCase> {};

TEST_P(BarcodeListText, BuildsFieldsAndTexts) {
  const TextCase& c = GetParam();
  BarcodeList list;
  std::string message;
  ASSERT_TRUE(ParseBarcodeList(c.file, Checking(c.check13, c.separator, c.csv, c.literalQuotes), list, message))
      << message;
  // Stops here on a wrong count, because the loop below indexes the records by the expected
  // number.
  ASSERT_EQ(list.RecordCount(), c.records.size());
  for (std::size_t k = 0; k < c.records.size(); ++k) {
    EXPECT_EQ(Field(list.records[k + 1].barcode), c.records[k].first) << "record " << k + 1;
    EXPECT_EQ(list.Text(k + 1), c.records[k].second) << "record " << k + 1;
  }
}

// An empty value between two TABs keeps its title line, but an empty last field, quoted or not,
// adds nothing. Without a TAB and without the check, the barcode is all fill and the whole line
// becomes the value of column one. A quoted TAB turns into one space, and a quoted CR LF, CR or LF
// into one line break. For a CSV list on Auto, TABs or semicolons win over the commas inside
// values. The cut at 200 bytes includes the title: 5 bytes of "Name:" leave 195 for the value, and
// the closing line break is lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, BarcodeListText,
    ::testing::Values(
        TextCase{"EmptyValueBetweenTabs",
                 "Code\tName\tPrice\n6901234567892\t\t2.00\n",
                 true,
                 {{"6901234567892", "Name:\nPrice:2.00\n"}}},
        TextCase{"MoreValuesThanTitles",
                 "Code\tName\n6901234567892\tA\tB\tC\n",
                 true,
                 {{"6901234567892", "Name:A\nB\nC\n"}}},
        TextCase{"TrailingTabAddsNothing", "Code\tName\t\n6901234567892\tA\t\n", true, {{"6901234567892", "Name:A\n"}}},
        TextCase{"TitleLineWithoutTabTitlesColumnOne",
                 "Whole title\n6901234567892\tA\tB\n",
                 true,
                 {{"6901234567892", "Whole title:A\nB\n"}}},
        TextCase{"EmptyTitleFieldGivesColon",
                 "Code\t\tPrice\n6901234567892\tA\tB\n",
                 true,
                 {{"6901234567892", ":A\nPrice:B\n"}}},
        TextCase{
            "NoTabWithoutCheckIsAllFill", "Code\tName\n6901234567892\n", false, {{Filled(""), "Name:6901234567892\n"}}},
        TextCase{"BlankLinesAreSkippedBothWays",
                 "Code\tName\n\n6901234567892\tA\n \t \n\t\n",
                 true,
                 {{"6901234567892", "Name:A\n"}}},
        TextCase{"CrLfAndMissingLastLineEnd",
                 "Code\tName\r\n123\tA\r\n456\tB",
                 false,
                 {{Filled("123"), "Name:A\n"}, {Filled("456"), "Name:B\n"}}},
        TextCase{"LoneCrEndsALine",
                 "Code\tName\r123\tA\r456\tB\r",
                 false,
                 {{Filled("123"), "Name:A\n"}, {Filled("456"), "Name:B\n"}}},
        // Spreadsheet quoting in TAB lists.
        TextCase{"QuotedFieldLosesItsQuotes",
                 "Code\tName\tPrice\n6901234567892\t\"Oreo \"\"Choc\"\" Cake\"\t2.00\n",
                 true,
                 {{"6901234567892", "Name:Oreo \"Choc\" Cake\nPrice:2.00\n"}}},
        TextCase{"QuotedTabIsOneSpace",
                 "Code\tName\tPrice\n6901234567892\t\"A\tB\"\t2.00\n",
                 true,
                 {{"6901234567892", "Name:A B\nPrice:2.00\n"}}},
        TextCase{"QuotedLineBreakIsAScreenLine",
                 "Code\tName\tPrice\r\n6901234567892\t\"A\r\nB\rC\nD\"\t2.00\r\n6901234567908\tE\t1\r\n",
                 true,
                 {{"6901234567892", "Name:A\nB\nC\nD\nPrice:2.00\n"}, {"6901234567908", "Name:E\nPrice:1\n"}}},
        TextCase{"EveryFieldQuoted",
                 "\"Code\"\t\"Name\"\t\"\"\n\"6901234567892\"\t\"A\"\t\"\"\n",
                 true,
                 {{"6901234567892", "Name:A\n"}}},
        TextCase{"FieldsNotQuotedWholeStayAsTheyAre",
                 "Code\tName\tSize\tNote\n6901234567892\t\"A\"B\t5\" \"x\"\t\"open\n6901234567908\t\"x\"y\n",
                 true,
                 {{"6901234567892", "Name:\"A\"B\nSize:5\" \"x\"\nNote:\"open\n"}, {"6901234567908", "Name:\"x\"y\n"}}},
        TextCase{"LiteralQuotesKeepEveryByte",
                 "Code\tName\n6901234567892\t\"A\"\"B\"\n",
                 true,
                 {{"6901234567892", "Name:\"A\"\"B\"\n"}},
                 ListSeparator::Auto,
                 false,
                 true},
        // The separator of a CSV list.
        TextCase{"CsvTabInAValueIsOneSpace",
                 "Code,Name\n6901234567892,A\tB\n",
                 true,
                 {{"6901234567892", "Name:A B\n"}},
                 ListSeparator::Auto,
                 true},
        TextCase{"CsvWithTabsIsReadAsTabs",
                 "Code\tName,full\tPrice\n6901234567892\t\"A\"\"\"\t1,5\n",
                 true,
                 {{"6901234567892", "Name,full:A\"\nPrice:1,5\n"}},
                 ListSeparator::Auto,
                 true},
        TextCase{"CsvWithSemicolonsIsReadAsSemicolons",
                 "Code;\"Name, full\";Price, each\r\n6901234567892;\"A;B\";1,5\r\n",
                 true,
                 {{"6901234567892", "Name, full:A;B\nPrice, each:1,5\n"}},
                 ListSeparator::Auto,
                 true},
        TextCase{"SeparatorAsked",
                 "Code;Name,full\n6901234567892;A,B\n",
                 true,
                 {{"6901234567892", "Name,full:A,B\n"}},
                 ListSeparator::Semicolon},
        TextCase{"SeparatorAskedOverTheName",
                 "Code,Name\n6901234567892,A\n",
                 true,
                 {{"6901234567892", "Name:A\n"}},
                 ListSeparator::Comma},
        TextCase{"SpacesAreOrdinary", "Code\tName\n12 3\tA B\n", false, {{Filled("12 3"), "Name:A B\n"}}},
        TextCase{"GbkBytesCountAsBytes",
                 "Code\tName\n\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\x31\t\xCB\xAE\n",
                 true,
                 {{"\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\x31", "Name:\xCB\xAE\n"}}},
        TextCase{"LeadingTabLineIsSkipped", "Code\tName\n\tskipped\n123\tA\n", false, {{Filled("123"), "Name:A\n"}}},
        TextCase{"TextsAreCutAt200Bytes",
                 "Code\tName\n123\t" + std::string(250, 'x') + "\n",
                 false,
                 {{Filled("123"), "Name:" + std::string(195, 'x')}}}),
    [](const auto& param) { return std::string(param.param.name); });

struct ErrorCase {
  const char* name;
  std::string file;
  bool check13;
  std::string message;
  friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

class BarcodeListError : public ::testing::TestWithParam<ErrorCase> {};

// Compares the complete message, so the line number, the quoted barcode and the line end at its
// close all count.
TEST_P(BarcodeListError, GivesTheMessage) {
  EXPECT_EQ(ParseError(GetParam().file, GetParam().check13), GetParam().message);
}

const std::string kTooLong2 = "第2行的条码大于13位,请调整后再重新生成\r\n";
const std::string kTooShort2 = "第2行的条码小于13位,请调整后再重新生成\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, BarcodeListError,
    ::testing::Values(ErrorCase{"FourteenBytesChecked", "T\tN\n69012345678921\tA\n", true, kTooLong2},
                      ErrorCase{"FourteenBytesUnchecked", "T\tN\n69012345678921\tA\n", false, kTooLong2},
                      ErrorCase{"NoTabWhileChecked", "T\tN\n6901234567892\n", true, kTooShort2},
                      ErrorCase{"LeadingTabWhileChecked", "T\tN\n\tA\n", true, kTooShort2},
                      ErrorCase{"ShortWhileChecked", "T\tN\n123\tA\n", true, kTooShort2},
                      ErrorCase{"SevenGbkCharactersAre14Bytes",
                                "T\tN\n\xD6\xD0\xD6\xD0\xD6\xD0\xD6\xD0\xD6\xD0\xD6\xD0\xD6\xD0\tA\n", false,
                                kTooLong2},
                      ErrorCase{"NumberedAfterSkippedLine", "T\tN\n\tskip\n123\tA\n12345678901234\tB\n", false,
                                "第3行的条码大于13位,请调整后再重新生成\r\n"},
                      ErrorCase{"NoLineAtAll", "", false, MSG_EMPTY_FILE},
                      ErrorCase{"OnlyATitleLine", "Code\tName\n", true, MSG_EMPTY_LIST},
                      ErrorCase{"OnlyBlankLines", "\r\n\r\n \t\r\n", false, MSG_EMPTY_LIST},
                      ErrorCase{"OnlySkippedLines", "T\tN\n\tA\n", false, MSG_EMPTY_LIST},
                      ErrorCase{"ShownAsNumber", "T\tN\n6.92046E+12\tA\n", true,
                                "第2行的条码“6.92046E+12”被电子表格显示成了数字，请把条码列设为文本格式后，再导出"},
                      ErrorCase{"ShownAsNumberUnchecked", "T\tN\n\n6901234567892\tA\n6.95074E+012\tB\n", false,
                                "第4行的条码“6.95074E+012”被电子表格显示成了数字，请把条码列设为文本格式后，再导出"},
                      ErrorCase{"ShownAsNumberQuoted", "T\tN\n\"6E+12\"\tA\n", false,
                                "第2行的条码“6E+12”被电子表格显示成了数字，请把条码列设为文本格式后，再导出"},
                      ErrorCase{"NumberLikeButNotShownIsABarcode", "T\tN\n6.9E12\tA\n", true, kTooShort2},
                      ErrorCase{"NumberedAfterAQuotedLineBreak", "T\tN\n6901234567892\t\"A\nB\"\n123\tC\n", true,
                                "第3行的条码小于13位,请调整后再重新生成\r\n"}),
    [](const auto& param) { return std::string(param.param.name); });

// Thirteen is the one length that is neither too long nor, under the check, too short.
TEST(BarcodeList, ThirteenBytesPassBothWays) {
  for (bool check13 : {true, false}) EXPECT_EQ(Parse("T\tN\n6901234567892\tA\n", check13).RecordCount(), 1u);
}

// Twenty titled columns meet a table whose last title is at index 16, so values 17 to 20 appear
// without a title. The whole text is 126 bytes, well under the 200-byte cut, so the cut cannot be
// what removes a title.
TEST(BarcodeList, TitlesPastTheTableAreDroppedAndNothingOverflows) {
  std::string title = "Code", line = "123";
  for (int j = 1; j <= 20; ++j) {
    title += "\tT" + std::to_string(j);
    line += "\tv" + std::to_string(j);
  }
  BarcodeList list = Parse(title + "\n" + line + "\n", false);
  EXPECT_EQ(list.titles[16], "T16:");
  EXPECT_EQ(list.Text(1).substr(0, 8), "T1:v1\nT2");
  EXPECT_NE(list.Text(1).find("T16:v16\nv17\nv18\n"), std::string::npos);
}

// All 16500 barcodes have 13 digits and pass the check. With the title line that makes 16501
// counted lines, while records stops growing at LIST_CAPACITY: the parser keeps reading after the
// tables are full.
TEST(BarcodeList, LinesBeyondTheTablesAreCountedAndChecked) {
  std::string file = "T\tN\n";
  for (int k = 0; k < 16500; ++k) file += std::to_string(1000000000000LL + k) + "\tA\n";
  BarcodeList list = Parse(file, true);
  EXPECT_EQ(list.lineCount, 16501u);
  EXPECT_EQ(list.records.size(), LIST_CAPACITY);

  // A bad line past the tables still gives its own line number.
  EXPECT_EQ(ParseError(file + "12345678901234\tA\n", true), "第16502行的条码大于13位,请调整后再重新生成\r\n");
}

// Duplicates and sorting: the fast forms must give exactly what the plain
// pairwise search and exchange sort give.
BarcodeList ListOf(const std::vector<std::string>& barcodes) {
  std::string file = "Code\tName\n";
  for (std::size_t k = 0; k < barcodes.size(); ++k) file += barcodes[k] + "\tt" + std::to_string(k) + "\n";
  return Parse(file, false);
}

TEST(FindDuplicateBarcode, NamesTheFirstPairInPairwiseOrder) {
  struct Case {
    std::vector<std::string> barcodes;
    bool found;
    std::size_t first, second;
  };
  const std::vector<Case> cases = {
      // lines 3 and 7 (records 2 and 6)
      {{"1", "5", "2", "3", "4", "5"}, true, 3, 7},
      // lines 2 and 9 beat lines 3 and 4
      {{"9", "8", "8", "1", "2", "3", "4", "9"}, true, 2, 9},
      // three equal: the first two of them
      {{"1", "7", "2", "7", "7"}, true, 3, 5},
      // 123 and 1230 differ; so do 123 and filled blanks
      {{"123", "1230", "12"}, false, 0, 0},
  };
  for (const Case& c : cases) {
    DuplicatePair pair;
    ASSERT_EQ(FindDuplicateBarcode(ListOf(c.barcodes), pair), c.found);
    // The pair means something just after a find, so it is not looked at otherwise.
    if (c.found) {
      EXPECT_EQ(pair.firstLine, c.first);
      EXPECT_EQ(pair.secondLine, c.second);
    }
  }
}

TEST(FindDuplicateBarcode, BlankLinesKeepTheirNumbersSkippedLinesDoNot) {
  // Lines 2 and 4 are blank, line 6 begins with a TAB (skipped, numbered as
  // the line after it): the equal barcodes are on lines 3 and 6.
  BarcodeList list = Parse("T\tN\n\n123\tA\n\t \n7\tB\n\tC\n123\tD\n", false);
  EXPECT_EQ(list.blankLines, 2u);
  DuplicatePair pair;
  ASSERT_TRUE(FindDuplicateBarcode(list, pair));
  // The line is the record number, plus 1 for the titles, plus the blank lines before it: record 1
  // gives 1 + 1 + 1 = 3, and record 3 gives 3 + 1 + 2 = 6.
  EXPECT_EQ(pair.firstLine, 3u);
  EXPECT_EQ(pair.secondLine, 6u);
  // The reference search is held to the same hand-counted lines, since the random test takes its
  // answer as the expected one.
  DuplicatePair plain;
  ASSERT_TRUE(ReferenceFindDuplicate(list, plain));
  EXPECT_EQ(plain.firstLine, 3u);
  EXPECT_EQ(plain.secondLine, 6u);
}

// Random lists over a tiny alphabet, so that duplicates and shared prefixes
// are common, and GBK lead bytes and the fill mix with digits.
std::vector<std::string> RandomBarcodes(std::mt19937& rng, std::size_t count, bool withGbk = true) {
  // Pieces are whole characters, so a two-byte one is not split when a barcode is put together.
  static const std::vector<std::string> gbk = {"1", "2", "9", "\xD6\xD0", "\x81\x40", "\xFE\xFE", "A", "\x7F"};
  static const std::vector<std::string> ascii = {"1", "2", "9", "A", "\x7F", " "};
  const std::vector<std::string>& pieces = withGbk ? gbk : ascii;
  std::vector<std::string> out;
  for (std::size_t k = 0; k < count; ++k) {
    std::string b;
    // The least length is 1 to 4 bytes; a two-byte piece added at 3 bytes makes 5. It must not be
    // 0, because a line with an empty barcode begins with a TAB, would be skipped, and the records
    // would no longer match the barcodes by position.
    std::size_t len = 1 + rng() % 4;
    while (b.size() < len) b += pieces[rng() % pieces.size()];
    if (b.size() > 13) b.resize(13);
    out.push_back(b);
  }
  return out;
}

// The seed is fixed, so a failing round comes back on the next run. Lists have 2 to 41 barcodes,
// even rounds with GBK characters and odd rounds without, and both outcomes, found and not found,
// must agree.
TEST(FindDuplicateBarcode, AgreesWithThePairwiseSearch) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    BarcodeList list = ListOf(RandomBarcodes(rng, 2 + rng() % 40, round % 2 == 0));
    DuplicatePair fast, plain;
    const bool found = ReferenceFindDuplicate(list, plain);
    ASSERT_EQ(FindDuplicateBarcode(list, fast), found);
    if (found) {
      EXPECT_EQ(fast.firstLine, plain.firstLine);
      EXPECT_EQ(fast.secondLine, plain.secondLine);
    }
  }
}

TEST(SortRecords, AgreesWithTheExchangeSortAndKeepsTextsWithBarcodes) {
  std::mt19937 rng(11);
  for (int round = 0; round < 100; ++round) {
    std::vector<std::string> barcodes = RandomBarcodes(rng, 60, round % 2 == 0);
    // Duplicates go first: two sorts may leave equal barcodes in different orders, and their
    // differing texts would then fail the comparison. Sorting is needed for std::unique, which
    // removes neighbours, and the shuffle undoes the order again.
    std::sort(barcodes.begin(), barcodes.end());
    barcodes.erase(std::unique(barcodes.begin(), barcodes.end()), barcodes.end());
    std::shuffle(barcodes.begin(), barcodes.end(), rng);
    // The copy is made before either sort, so both start from the same unsorted list.
    BarcodeList fast = ListOf(barcodes), plain = fast;
    SortRecords(fast);
    ReferenceExchangeSort(plain);
    EXPECT_EQ(fast.records, plain.records);
    for (std::size_t k = 1; k < fast.records.size(); ++k) EXPECT_EQ(fast.Text(k), plain.Text(k));
  }
}

TEST(SortRecords, FillSortsAfterDigitsAndGbkCharactersAfterTheFill) {
  BarcodeList list = ListOf({"\xD6\xD0", "123", "1234567890123", "0"});
  SortRecords(list);
  EXPECT_EQ(Field(list.records[1].barcode), Filled("0"));
  EXPECT_EQ(Field(list.records[2].barcode), "1234567890123");
  EXPECT_EQ(Field(list.records[3].barcode), Filled("123"));
  // As a character 0xD6D0 is above the single byte 0xFF.
  EXPECT_EQ(Field(list.records[4].barcode), Filled("\xD6\xD0"));
  // "0" came in as the last barcode with text t3 and the GBK one as the first with t0, so their
  // texts must have moved with them.
  EXPECT_EQ(list.Text(1), "Name:t3\n");
  EXPECT_EQ(list.Text(4), "Name:t0\n");
}

// Character by character from the start, the plain way.
int NaiveCompare(const BarcodeField& a, const BarcodeField& b) {
  auto next = [](const BarcodeField& f, std::size_t& i) {
    unsigned c = f[i++];
    if (c >= 0x81 && c <= 0xFE && i < f.size()) c = (c << 8) | f[i++];
    return c;
  };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    unsigned x = next(a, i), y = next(b, j);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

TEST(CompareBarcodeFields, AgreesWithACharacterWalk) {
  std::mt19937 rng(3);
  // The values sit on and around the edges of the lead-byte range, 0x80 and 0x81, 0xFE and 0xFF,
  // where a wrong bound would show.
  const std::uint8_t bytes[] = {0x31, 0x39, 0x40, 0x7F, 0x80, 0x81, 0xA0, 0xD6, 0xFE, 0xFF};
  for (int round = 0; round < 200000; ++round) {
    BarcodeField a, b;
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = bytes[rng() % sizeof bytes];
    b = a;
    // Share a random prefix, then differ somewhere.
    for (std::size_t i = rng() % 13; i < b.size(); ++i) b[i] = bytes[rng() % sizeof bytes];
    const int expected = NaiveCompare(a, b);
    // Just the sign of the result is compared: a return value of 5 becomes 1 - 0 = 1, and a
    // negative one becomes -1.
    ASSERT_EQ((CompareBarcodeFields(a, b) > 0) - (CompareBarcodeFields(a, b) < 0), expected)
        << ::testing::PrintToString(a) << " vs " << ::testing::PrintToString(b);
  }
}

// The pair "12" and "12" with D6 D0 is the one plain byte order gets wrong: at the third byte the
// fill 0xFF is above 0xD6, but as characters 0xFF is below 0xD6D0.
TEST(CompareBarcodeFields, ComparesGbkCharactersAsUnits) {
  auto cmp = [](const std::string& a, const std::string& b) {
    return CompareBarcodeFields(MakeBarcodeField(a), MakeBarcodeField(b));
  };
  EXPECT_LT(cmp("1", "2"), 0);
  EXPECT_EQ(cmp("12", "12"), 0);
  EXPECT_LT(cmp("1234567890123", "123"), 0);  // the fill is above digits
  EXPECT_LT(cmp("12", "12\xD6\xD0"), 0);      // ...but below a two-byte character
  EXPECT_GT(cmp("\x81\x40", "\x7F"), 0);
  EXPECT_LT(cmp("\x81\x40", "\x81\x41"), 0);
  EXPECT_LT(cmp("\xD6\x40", "\xD6\xD0"), 0);
}

}  // namespace
