// Lists as shops export them: each encoding and separator must give the
// image of the GBK tab-separated original, or fail with the exact message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "format/text_encoding.h"
#include "loader/convert/barcode_list.h"
#include "loader/convert/load_job.h"
#include "support/recording_report.h"
#include "support/temp_file.h"

namespace {

// The original, in UTF-8 here so that it reads: GBK on disk.
const std::string kOriginalUtf8 =
    "条码\t品名\t价格\r\n"
    "6901234567892\t矿泉水\t2,50\r\n"
    "6901234567908\t面包 \"全麦\"\t5.50\r\n"
    "6901234567915\t水\t1\r\n";

// The same list as comma-separated values: a quoted comma, doubled quotes,
// an empty quoted field that adds nothing at the end.
const std::string kCsvUtf8 =
    "条码,品名,价格\r\n"
    "6901234567892,矿泉水,\"2,50\"\r\n"
    "\"6901234567908\",\"面包 \"\"全麦\"\"\",5.50\r\n"
    "6901234567915,水,1,\"\"\r\n";

// EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void. A text
// that GBK cannot hold therefore fails the test but still returns whatever was converted.
std::string Gbk(const std::string& utf8) {
  std::string gbk;
  EXPECT_TRUE(Utf8ToGbk(utf8, gbk));
  return gbk;
}

// Encodes by hand, so the UTF-16 input does not depend on the conversions under test. The text
// must be well-formed UTF-8, since the length of each sequence is taken from its lead byte alone.
// 水 is E6 B0 B4, which gives U+6C34 and is written 34 6C in little-endian order.
std::string Utf16(const std::string& utf8, bool bigEndian, bool mark) {
  std::string out;
  // Writes one 16-bit unit as two bytes; a code point above 0xFFFF has to be split before it gets
  // here.
  auto put = [&](std::uint32_t unit) {
    const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  // The mark goes through put like any other unit, so it comes out as FF FE or FE FF to match the
  // byte order.
  if (mark) put(0xFEFF);
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp;
    std::size_t n;
    if (c < 0x80) cp = c, n = 1;
    else if (c < 0xE0) cp = c & 0x1F, n = 2;
    else if (c < 0xF0) cp = c & 0x0F, n = 3;
    else cp = c & 0x07, n = 4;
    // Each continuation byte adds its low six bits: for E6 B0 B4, 0x6 becomes 0x1B0 and then
    // 0x6C34.
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    // Above 0xFFFF a surrogate pair is needed. U+1F600 less 0x10000 is 0xF600, whose upper bits
    // 0x3D give D83D and whose lower ten bits 0x200 give DE00.
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

// On failure image stays empty, so two failed conversions would compare equal; check ok before
// comparing images.
struct Outcome {
  bool ok = false;
  std::vector<std::string> logs;
  std::vector<std::uint8_t> image;
};

class ListSources : public ::testing::Test {
 protected:
  // Goes through a real file, because the name can decide how the list is read. Only the path, csv
  // and encoding are set here; any other setting, such as check13, stays as the test left it.
  Outcome Convert(const std::string& name, const std::string& bytes, bool csv = false,
                  ListEncoding encoding = ListEncoding::Auto) {
    // A test may convert many lists with one window, and the logs of an earlier one would
    // otherwise show up in this outcome.
    window_.events.clear();
    settings_.listPath = folder_.Write(name, bytes);
    settings_.csv = csv;
    settings_.encoding = encoding;
    Outcome out;
    std::size_t end = 0;
    out.ok = ConvertBarcodeList(settings_, window_, image_, &end).IsDone();
    out.logs = window_.Of("log");
    // The bytes are copied out because the next Convert writes into the same image_. The end
    // offset is used only after success.
    out.image.assign(image_.data(), image_.data() + (out.ok ? end : 0));
    return out;
  }
  RecordingReport window_;
  ImageBuffer image_;
  JobSettings settings_;
  TempFolder folder_;
};

// The count leaves out the title line: four lines in the original make three records.
const std::vector<std::string> kPlainLogs = {"有3条", "正在检测是否有相同条码", "正在转换中...", "转换完成!"};

std::vector<std::string> LogsAfter(const std::string& first) {
  std::vector<std::string> logs = {first};
  logs.insert(logs.end(), kPlainLogs.begin(), kPlainLogs.end());
  return logs;
}

// The file name is part of the case and not just a label: list.CSV is read as comma-separated with
// csv false, while list.txt with the same bytes needs csv true.
struct SourceCase {
  const char* name;
  std::string file;
  std::string bytes;
  bool csv;
  ListEncoding encoding;
  const char* readAs;  // the encoding the log names; nullptr: GBK, nothing logged
};

TEST_F(ListSources, EachEncodingAndSeparatorGivesTheOriginalsImage) {
  const Outcome original = Convert("original.txt", Gbk(kOriginalUtf8));
  // Stops the test here, since every later comparison is against this image and an empty one would
  // prove nothing.
  ASSERT_TRUE(original.ok);
  ASSERT_EQ(original.logs, kPlainLogs);

  // In the row with the repeated mark, the split at 20 must fall between characters: three titles
  // of 6 bytes and two tabs make exactly 20, so the second mark stands just before the first CR
  // LF. The EF BB BF in front of the rest turns into the unit FEFF in Utf16.
  const std::vector<SourceCase> cases = {
      {"UTF-8 without a mark", "utf8.txt", kOriginalUtf8, false, ListEncoding::Auto, "UTF-8"},
      {"UTF-8 with a mark", "utf8bom.txt", "\xEF\xBB\xBF" + kOriginalUtf8, false, ListEncoding::Auto, "UTF-8"},
      {"UTF-16 LE with a mark", "utf16le.txt", Utf16(kOriginalUtf8, false, true), false, ListEncoding::Auto,
       "UTF-16LE"},
      {"UTF-16 BE with a mark", "utf16be.txt", Utf16(kOriginalUtf8, true, true), false, ListEncoding::Auto, "UTF-16BE"},
      {"UTF-16 LE without a mark, asked for", "utf16.txt", Utf16(kOriginalUtf8, false, false), false,
       ListEncoding::Utf16, "UTF-16LE"},
      {"UTF-8 asked for", "forced.txt", kOriginalUtf8, false, ListEncoding::Utf8, "UTF-8"},
      {"GBK asked for", "gbk.txt", Gbk(kOriginalUtf8), false, ListEncoding::Gbk, nullptr},
      {"GB18030 asked for", "gb18030.txt", Gbk(kOriginalUtf8), false, ListEncoding::Gb18030, "GB18030"},
      {"UTF-16 with its mark repeated inside", "marks.txt",
       Utf16(kOriginalUtf8.substr(0, 20), false, true) + Utf16("\xEF\xBB\xBF" + kOriginalUtf8.substr(20), false, false),
       false, ListEncoding::Auto, "UTF-16LE"},
      {"UTF-8 with a mark inside", "mark8.txt", "\xEF\xBB\xBF" + kOriginalUtf8 + "\xEF\xBB\xBF", false,
       ListEncoding::Auto, "UTF-8"},
      {"CR line ends", "mac.txt",
       Gbk("条码\t品名\t价格\r6901234567892\t矿泉水\t2,50\r6901234567908\t面包 \"全麦\"\t5.50\r"
           "6901234567915\t水\t1\r"),
       false, ListEncoding::Auto, nullptr},
      {"CSV in GBK by its name", "list.CSV", Gbk(kCsvUtf8), false, ListEncoding::Auto, nullptr},
      {"CSV in GBK by --csv", "list.txt", Gbk(kCsvUtf8), true, ListEncoding::Auto, nullptr},
      {"CSV in UTF-8 with a mark", "list.csv", "\xEF\xBB\xBF" + kCsvUtf8, false, ListEncoding::Auto, "UTF-8"},
      {"CSV in UTF-16 LE", "list.csv", Utf16(kCsvUtf8, false, true), false, ListEncoding::Auto, "UTF-16LE"},
  };
  for (const SourceCase& c : cases) {
    const Outcome got = Convert(c.file, c.bytes, c.csv, c.encoding);
    ASSERT_TRUE(got.ok) << c.name << ": " << (got.logs.empty() ? "" : got.logs.back());
    // A null readAs means no encoding line at all, so a GBK list that logs one fails here too.
    EXPECT_EQ(got.logs, c.readAs ? LogsAfter(FillInMessage(MSG_ENCODING_READ, {c.readAs})) : kPlainLogs) << c.name;
    EXPECT_TRUE(got.image == original.image) << c.name;
  }
}

TEST_F(ListSources, AQuotedLineBreakIsPartOfItsValue) {
  // The break shows as one more line on the scanner, as a value without a
  // title does in the tab-separated form.
  const Outcome tabs = Convert("tabs.txt", "Code\tName\n6901234567892\tA\tB\n");
  // The quoted CR LF has to come out as a single break: the tab-separated list has one field
  // boundary there, and a CR left over would make the images differ.
  const Outcome csv = Convert("breaks.csv", "Code,Name\r\n6901234567892,\"A\r\nB\"\r\n");
  ASSERT_TRUE(tabs.ok && csv.ok);
  EXPECT_TRUE(csv.image == tabs.image);
}

// The literals are split after some escapes because a hex escape takes in every hex digit that
// follows: \xA9 and then "e" in one literal would be read as \xA9e.
TEST_F(ListSources, UnmarkedUtf8WithEightTwoByteCharactersIsUtf8) {
  // No three-byte sequence, but eight two-byte ones: no GBK list is valid
  // UTF-8 that long.
  const std::string utf8 =
      "Code\tName\n6901234567892\tCaf\xC3\xA9 cr\xC3\xA8me \xC3\xA0 la mode\n"
      "6901234567908\tpur\xC3\xA9"
      "e souffl\xC3\xA9 \xC3\xA9"
      "clair M\xC3\xBCller \xC3\xBC"
      "ber\n";
  const Outcome got = Convert("french.txt", utf8);
  ASSERT_TRUE(got.ok) << got.logs.back();
  EXPECT_EQ(got.logs, (std::vector<std::string>{"文件为UTF-8编码，已转换为GBK", "有2条", "正在检测是否有相同条码",
                                                "正在转换中...", "转换完成!"}));
  EXPECT_TRUE(got.image == Convert("french-gbk.txt", Gbk(utf8)).image);
  // One pair fewer and it stays GBK, as the bytes were.
  const std::string seven =
      "Code\tName\n6901234567892\tCaf\xC3\xA9 cr\xC3\xA8me \xC3\xA0\n"
      "6901234567908\tpur\xC3\xA9"
      "e \xC3\xA9 M\xC3\xBCller \xC3\xBC\n";
  const Outcome gbk = Convert("seven.txt", seven);
  ASSERT_TRUE(gbk.ok);
  // The record count comes first, so no encoding line was logged and the bytes were taken as GBK.
  EXPECT_EQ(gbk.logs.front(), "有2条");
}

TEST_F(ListSources, ShortGbkTextsThatAreValidUtf8StayGbk) {
  // 水 is CB AE and 面 C3 E6 in GBK: each a valid two-byte UTF-8 sequence,
  // so the whole file is valid UTF-8, but without a three-byte sequence.
  const std::string file = "Code\tName\n6901234567892\t\xCB\xAE\n6901234567908\t\xC3\xE6\n";
  const Outcome got = Convert("short.txt", file);
  ASSERT_TRUE(got.ok);
  EXPECT_EQ(got.logs, (std::vector<std::string>{"有2条", "正在检测是否有相同条码", "正在转换中...", "转换完成!"}));
  const std::string image(got.image.begin(), got.image.end());
  // The two bytes must reach the image unchanged. Read as UTF-8, CB AE would be U+02EE and not 水.
  EXPECT_NE(image.find("Name:\xCB\xAE\n"), std::string::npos);
  EXPECT_NE(image.find("Name:\xC3\xE6\n"), std::string::npos);
}

// Whether the system converts GB18030 (wine has no code page 54936): a
// character GBK lacks is then named, else its bytes are shown.
bool SystemReadsGb18030() {
  std::string utf8;
  // Success alone is not enough: a call that succeeds but yields another character also counts as
  // no support.
  return Gb18030ToUtf8("\x81\x30\x85\x33", utf8) && utf8 == "®";
}

struct FailureCase {
  const char* name;
  std::string file;
  std::string bytes;
  ListEncoding encoding;
  std::string message;
};

TEST_F(ListSources, WhatCannotBeReadFailsWithItsMessageAndWritesNothing) {
  const std::vector<FailureCase> cases = {
      {"an emoji", "emoji.txt", "条码\t品名\n6901234567892\t水\n6901234567908\t笑😀\n", ListEncoding::Auto,
       "第3行的字符“😀”(U+1F600)无法转换为GBK，请更改后再生成"},
      {"an emoji in UTF-16", "emoji16.txt", Utf16("条码\t品名\r\n6901234567892\t😀\r\n", false, true),
       ListEncoding::Auto, "第2行的字符“😀”(U+1F600)无法转换为GBK，请更改后再生成"},
      {"a character GBK lacks", "rare.txt", "条码\t品名\n6901234567892\t\xEA\xB0\x80\n", ListEncoding::Auto,
       "第2行的字符“가”(U+AC00)无法转换为GBK，请更改后再生成"},
      {"GBK asked to be UTF-8", "gbk.txt", "Code\tName\n\n6901234567892\t\xCB\xAE\xD6\n", ListEncoding::Utf8,
       "第3行不是有效的UTF-8文字，请检查文件的编码后，再生成"},
      {"a marked UTF-8 list with a bad byte", "bad8.txt",
       "\xEF\xBB\xBF"
       "Code\tName\n6901234567892\t\xFF\n",
       ListEncoding::Auto, "第2行不是有效的UTF-8文字，请检查文件的编码后，再生成"},
      {"UTF-16 with an odd byte", "odd.txt", Utf16("Code\tName\n", false, true) + "x", ListEncoding::Auto,
       "第2行不是有效的UTF-16LE文字，请检查文件的编码后，再生成"},
      {"UTF-16 with a lone surrogate", "lone.txt", Utf16("C\n", true, true) + std::string("\xD8\x3D\x00\x41", 4),
       ListEncoding::Auto, "第2行不是有效的UTF-16BE文字，请检查文件的编码后，再生成"},
      {"GB18030 read as GBK", "gb18030.txt", "Code\tName\n6901234567892\t\xBF\xC9\xBF\xDA\x81\x30\x85\x33\xBE\xAD\n",
       ListEncoding::Auto, "第2行的字节“81 30 85 33”不是GBK编码，请检查文件的编码后，再生成"},
      {"GB18030 asked to be GBK", "gb18030.txt", "Code\tName\r\n\r\n6901234567892\t\xBF\xC9\x81\x30\x85\x33\n",
       ListEncoding::Gbk, "第3行的字节“81 30 85 33”不是GBK编码，请检查文件的编码后，再生成"},
      {"a lead byte without a trail", "cut.txt", "Code\tName\r6901234567892\t\xBF\xC9\xBF\t1\r", ListEncoding::Auto,
       "第2行的字节“BF 09”不是GBK编码，请检查文件的编码后，再生成"},
      {"a lead byte at the end", "end.txt", "Code\tName\n6901234567892\t\xBF", ListEncoding::Auto,
       "第2行的字节“BF”不是GBK编码，请检查文件的编码后，再生成"},
      {"GB18030 with a character GBK lacks", "gb18030.txt",
       "Code\tName\n6901234567892\t\xBF\xC9\xBF\xDA\x81\x30\x85\x33\xBE\xAD\n", ListEncoding::Gb18030,
       SystemReadsGb18030() ? "第2行的字符“®”(U+00AE)无法转换为GBK，请更改后再生成"
                            : "第2行的字节“81 30 85 33”不是GBK编码，请检查文件的编码后，再生成"},
      {"GB18030 with a byte that is none", "gb18030.txt", "Code\tName\r\n6901234567892\t\xBF\xC9\xFF\n",
       ListEncoding::Gb18030, "第2行不是有效的GB18030文字，请检查文件的编码后，再生成"},
      {"a quote that never ends", "open.csv", "Code,Name\n6901234567892,\"A\n\n6901234567908,B\n", ListEncoding::Auto,
       "第2行的引号没有结束，请检查文件后，再生成"},
  };
  for (const FailureCase& c : cases) {
    // The buffer may still hold 0xFF from the case before. Zeroing its start makes the check below
    // prove that this failed conversion filled it again.
    std::memset(image_.data(), 0, 16);
    const Outcome got = Convert(c.file, c.bytes, false, c.encoding);
    EXPECT_FALSE(got.ok) << c.name;
    // The message must be the only line logged, so no record count or progress line may come
    // before it.
    EXPECT_EQ(got.logs, std::vector<std::string>{c.message}) << c.name;
    EXPECT_TRUE(std::all_of(image_.data(), image_.data() + image_.size(), [](std::uint8_t b) { return b == 0xFF; }))
        << c.name;
  }
}

TEST_F(ListSources, TheSizeLimitHoldsForTheGbkForm) {
  // 1.5 MB of GBK text is 3 MB in UTF-16: read, converted, and accepted
  // (its lines begin with a TAB, so they are skipped without the 13-byte rule).
  settings_.check13 = false;
  // The record's barcode is the single byte "1", which is why check13 is off. Each round adds 1002
  // bytes, so the loop ends at 1,573,154 bytes, or 3,146,310 as UTF-16 with its mark.
  std::string utf8 = "Code\tName\n1\tA\n";
  while (utf8.size() < 0x180000) utf8 += "\t" + std::string(1000, 'x') + "\n";
  const Outcome fits = Convert("big16.txt", Utf16(utf8, false, true));
  EXPECT_TRUE(fits.ok) << (fits.logs.empty() ? "" : fits.logs.back());
  // 2 MB of GBK plus one byte fails, whatever the file's own size.
  utf8 = "Code" + std::string(0x200000 - 4 + 1, ' ');
  // The text is all ASCII, so its GBK form has as many bytes as utf8 has: 4 + 0x1FFFFD = 0x200001,
  // one over the limit.
  EXPECT_EQ(Convert("over16.txt", Utf16(utf8, false, true)).logs, std::vector<std::string>{MSG_FILE_TOO_LARGE});
  EXPECT_EQ(Convert("over8.txt", "\xEF\xBB\xBF" + utf8).logs, std::vector<std::string>{MSG_FILE_TOO_LARGE});
}

TEST_F(ListSources, ALongTextIsCutAfterItsLastWholeCharacter) {
  settings_.check13 = false;
  // "N:" + "a" + 100 GBK characters: byte 200 is the first half of one.
  std::string chars;
  for (int i = 0; i < 100; ++i) chars += "\xD6\xD0";
  const std::string gbk = "Code\tN\n1\tok\n2\ta" + chars + "\t9.90\n3\ta" + chars + "\n";
  const Outcome got = Convert("long.txt", gbk);
  ASSERT_TRUE(got.ok);
  EXPECT_EQ(got.logs, (std::vector<std::string>{"有3条", "第3行等2条记录的文字超过200字节，已在整字处截断",
                                                "正在检测是否有相同条码", "正在转换中...", "转换完成!"}));
  BarcodeList list;
  std::string message;
  ListOptions options;
  // This call does not use settings_, so the length check has to be turned off here as well for
  // the one-byte barcodes.
  options.check13 = false;
  ASSERT_TRUE(ParseBarcodeList(gbk, options, list, message));
  // "N:a" leaves 197 of the 200 bytes, which hold 98 whole characters, or 196 bytes. The index is
  // one less than the file line, as the title line is not counted.
  EXPECT_EQ(list.Text(2), "N:a" + chars.substr(0, 196));  // 199 bytes: no half character
  EXPECT_EQ(list.Text(3), "N:a" + chars.substr(0, 196));
  // The same list in UTF-8 is cut at the same place.
  const Outcome utf8 = Convert("long8.txt", GbkToUtf8(gbk));
  ASSERT_TRUE(utf8.ok);
  EXPECT_TRUE(utf8.image == got.image);
}

}  // namespace
