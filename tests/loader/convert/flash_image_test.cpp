/*
 * Builds flash images from small record lists and checks them byte by byte, through CheckImage and
 * through LookUpBarcode. Build fills a list, asks FlashImageEnd where the image will end and lets
 * BuildFlashImage write into an erased buffer. The image has a length and a CRC in front, then a
 * group size, an index of up to 64 groups, an index of all records and the texts. Offsets stored
 * in the indexes count from byte 0x24 of the image, so the record index at 0x524 is stored as
 * 0x500. The damage tests change single places in a good image and expect CheckImage to refuse it.
 */
#include "loader/convert/flash_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "format/crc16.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes B(std::initializer_list<int> v) {
  Bytes out;
  for (int x : v) out.push_back(static_cast<std::uint8_t>(x));
  return out;
}

// Takes an offset and a count, not two ends; the range must lie inside the image.
Bytes At(const std::vector<std::uint8_t>& image, std::size_t offset, std::size_t count) {
  return Bytes(image.begin() + static_cast<long>(offset), image.begin() + static_cast<long>(offset + count));
}

// Builds the tables by hand (already sorted) and the image into a fresh
// 0xFF-filled buffer.
struct Built {
  std::vector<std::uint8_t> image = std::vector<std::uint8_t>(IMAGE_BUFFER_SIZE, 0xFF);
  std::size_t end = 0;
};

// Records must come in sorted order, as nothing here sorts them. The end is computed by
// FlashImageEnd apart from the writing, so a test that finds 0xFF at end also shows that the two
// agree.
Built Build(const std::vector<std::pair<std::string, std::string>>& records) {
  BarcodeList list;
  for (const auto& [barcode, text] : records) list.AddWholeText(barcode, text);
  Built built;
  built.end = FlashImageEnd(list, records.size());
  BuildFlashImage(list, records.size(), built.image.data());
  return built;
}

// Thirteen-digit numbers counting up are already in sorted order, and their one-letter texts take
// two bytes each in the image.
std::vector<std::pair<std::string, std::string>> Numbered(std::size_t n) {
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t k = 0; k < n; ++k) out.push_back({std::to_string(1000000000000ULL + k), "t"});
  return out;
}

TEST(CalcCrc16, MatchesTheCheckValue) {
  const char* digits = "123456789";
  EXPECT_EQ(CalcCrc16(reinterpret_cast<const std::uint8_t*>(digits), 9), 0x29B1);
  // With no bytes to read the result is the starting value, and the null pointer is not followed.
  EXPECT_EQ(CalcCrc16(nullptr, 0), 0xFFFF);
}

// The length field holds the end less its own 8 bytes: 0x54C - 8 = 0x544, low byte first, while
// index offsets have the high byte first. Two records make two groups of one, whose entries point
// at 0x500 and 0x511, 17 bytes apart. The first text lies at 0x546, stored as 0x522; its length
// byte and 4 bytes put the second at 0x527. That one is empty and is a single zero byte.
TEST(BuildFlashImage, WorkedExampleByteForByte) {
  Built b = Build({{"1234567890123", "\x4E\x3A\x61\x0A"}, {"2345678901234", ""}});
  const auto& img = b.image;
  EXPECT_EQ(b.end, 0x54Cu);
  EXPECT_EQ(At(img, 0, 8), B({0x44, 0x05, 0x00, 0x00, 0x35, 0x8B, 0x00, 0x00}));
  EXPECT_EQ(At(img, 8, 28), B({0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x12, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                               0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(At(img, 0x24, 28), Bytes(28, 0xFF));
  EXPECT_EQ(img[0x40], 0x01);
  EXPECT_EQ(At(img, 0x41, 17),
            B({0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0x31, 0x32, 0x33, 0x00, 0x00, 0x05, 0x00}));
  EXPECT_EQ(At(img, 0x52, 17),
            B({0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0x31, 0x32, 0x33, 0x34, 0x00, 0x00, 0x05, 0x11}));
  EXPECT_EQ(At(img, 0x63, 0x524 - 0x63), Bytes(0x524 - 0x63, 0xFF));
  EXPECT_EQ(At(img, 0x524, 17),
            B({0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0x31, 0x32, 0x33, 0x00, 0x00, 0x05, 0x22}));
  EXPECT_EQ(At(img, 0x535, 17),
            B({0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0x31, 0x32, 0x33, 0x34, 0x00, 0x00, 0x05, 0x27}));
  EXPECT_EQ(At(img, 0x546, 6), B({0x04, 0x4E, 0x3A, 0x61, 0x0A, 0x00}));
  EXPECT_EQ(img[0x54C], 0xFF);  // nothing written past E
}

// Without records the image still reaches 0x524, where the record index would begin, so the length
// field is 0x524 - 8 = 0x51C.
TEST(BuildFlashImage, EmptyDatabase) {
  Built b = Build({});
  EXPECT_EQ(b.end, 0x524u);
  EXPECT_EQ(At(b.image, 0, 8), B({0x1C, 0x05, 0x00, 0x00, 0x4A, 0x90, 0x00, 0x00}));
  EXPECT_EQ(At(b.image, 0x24, 28), Bytes(28, 0xFF));
  EXPECT_EQ(b.image[0x40], 0x00);
  EXPECT_EQ(At(b.image, 0x41, 0x524 - 0x41), Bytes(0x524 - 0x41, 0xFF));
}

// The first n % 64 groups hold one record more than the others, and the group size byte is the
// larger count. For 65 records group 0 holds two and group 1 starts at record 2. For 15000, 24
// groups of 235 are followed by 40 of 234, so group 25 starts at 24 * 235 + 234.
TEST(BuildFlashImage, GroupsFollowTheRecordCount) {
  struct Case {
    std::size_t n;
    unsigned groupSize;
    std::size_t groups;
    std::vector<std::size_t> firstRecordOfGroup;  // 0-based, for a few groups
  };
  const std::vector<Case> cases = {
      {1, 1, 1, {0}},
      {63, 1, 63, {0, 1, 62}},
      {64, 1, 64, {0, 1, 63}},
      {65, 2, 64, {0, 2, 3, 64}},
      {15000, 235, 64, {0, 235, 23 * 235, 24 * 235, 24 * 235 + 234}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Built b = Build(Numbered(c.n));
    EXPECT_EQ(b.image[0x40], c.groupSize);
    ImageSummary summary;
    std::string problem;
    ASSERT_TRUE(CheckImage(b.image.data(), b.image.size(), summary, problem)) << problem;
    EXPECT_EQ(summary.database.records, c.n);
    EXPECT_EQ(summary.database.groups, c.groups);
    // Group g's entry points at the record entry of its first record.
    std::size_t record = 0;
    const std::size_t q = c.n / 64, r = c.n % 64;
    for (std::size_t g = 0; g < c.groups; ++g) {
      // An entry is 13 barcode bytes and a 4-byte offset; a group's entry repeats the barcode of
      // its first record.
      const std::size_t entry = 0x41 + 17 * g;
      EXPECT_EQ(ReadBe32(&b.image[entry + 13]), 0x500 + 17 * record) << "group " << g;
      EXPECT_EQ(std::memcmp(&b.image[entry], &b.image[0x524 + 17 * record], 13), 0) << "group " << g;
      record += g < r ? q + 1 : q;
    }
    for (std::size_t first : c.firstRecordOfGroup) {
      bool isGroupStart = false;
      for (std::size_t g = 0; g < c.groups; ++g)
        isGroupStart |= ReadBe32(&b.image[0x41 + 17 * g + 13]) == 0x500 + 17 * first;
      EXPECT_TRUE(isGroupStart) << "record " << first << " should start a group";
    }
    // Every barcode is found the way the scanner looks it up.
    for (const auto& [barcode, text] : Numbered(c.n)) {
      // The lookup gets the data from byte 36 on, because the stored offsets count from there.
      auto found = LookUpBarcode(b.image.data() + 36, b.end - 36, MakeBarcodeField(barcode));
      ASSERT_TRUE(found) << barcode;
      EXPECT_EQ(*found, text);
    }
  }
}

TEST(BuildFlashImage, LongTextCutAtTwoHundredAndEmptyTextIsOneByte) {
  Built b = Build({{"111", std::string(250, 'x')}, {"222", ""}});
  // The text area follows two record entries of 17 bytes. The long text takes 1 + 200 bytes and
  // the empty one 1, which gives the end at 202.
  const std::size_t textArea = 0x524 + 2 * 17;
  EXPECT_EQ(b.image[textArea], 0xC8);
  EXPECT_EQ(At(b.image, textArea + 1, 200), Bytes(200, 'x'));
  EXPECT_EQ(b.image[textArea + 201], 0x00);
  EXPECT_EQ(b.end, textArea + 202);
  // A three-byte barcode is filled with 0xFF in both indexes.
  const Bytes field = B({0x31, 0x31, 0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(At(b.image, 0x41, 13), field);
  EXPECT_EQ(At(b.image, 0x524, 13), field);
}

TEST(CheckImage, FindsEachKindOfDamage) {
  const Built good = Build(Numbered(100));
  struct Damage {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
  };
  // Each value has to differ from the good byte. For example, 0x39 turns the leading 1 of record 5
  // into a 9, which puts it above record 6, and group 3 starts at record 6, so its offset 0x566
  // loses its low byte.
  const std::vector<Damage> damages = {
      {"length field", 0, 0x00},
      {"crc field", 4, 0x00},
      {"fixed header field", 0x0E, 0x13},
      {"group size", 0x40, 0x07},
      {"group entry offset", 0x41 + 17 * 3 + 16, 0x00},
      {"record barcode order", 0x524 + 17 * 5, 0x39},
      {"text length", 0x524 + 17 * 100, 0x05},
  };
  for (const Damage& d : damages) {
    std::vector<std::uint8_t> image = good.image;
    image[d.offset] = d.value;
    // Keep the CRC right where the damage is inside the data, so that the
    // structural check, not the CRC, has to catch it.
    if (d.offset >= 8 && d.offset != 0x0E) {
      const std::uint16_t crc = CalcCrc16(image.data() + 8, good.end - 8);
      image[4] = static_cast<std::uint8_t>(crc);
      image[5] = static_cast<std::uint8_t>(crc >> 8);
    }
    ImageSummary summary;
    std::string problem;
    EXPECT_FALSE(CheckImage(image.data(), image.size(), summary, problem)) << d.what;
  }
}

// Bytes the loader leaves erased must be 0xFF in a sound image; the check
// names the first one that is not, by its offset in the image.
TEST(CheckImage, NamesTheFirstByteThatMustStayErased) {
  struct Case {
    std::size_t records;
    std::size_t offset;
    const char* what;
  };
  const std::size_t groupIndexEnd = GROUP_INDEX_OFFSET + GROUP_COUNT * INDEX_ENTRY_SIZE;  // 0x481
  // The rows take the first and last byte of each erased area. With 100 records all 64 group slots
  // are used and the gap starts right behind them; with none the whole group index has to stay
  // erased.
  const std::vector<Case> cases = {
      {5, IMAGE_HEADER_SIZE, "the unused header bytes"},
      {5, GROUP_SIZE_OFFSET - 1, "the unused header bytes"},
      {5, GROUP_INDEX_OFFSET + 5 * INDEX_ENTRY_SIZE, "an unused group slot"},
      {5, groupIndexEnd - 1, "an unused group slot"},
      {0, GROUP_INDEX_OFFSET, "an unused group slot"},
      {0, groupIndexEnd - 1, "an unused group slot"},
      {100, groupIndexEnd, "the gap before the record index"},
      {5, RECORD_INDEX_OFFSET - 1, "the gap before the record index"},
  };
  for (const Case& c : cases) {
    const Built good = Build(Numbered(c.records));
    std::vector<std::uint8_t> image = good.image;
    // Makes sure that the offset really lies in an erased area before it is damaged.
    ASSERT_EQ(image[c.offset], 0xFF) << c.offset;
    image[c.offset] = 0x00;
    // Before the group size, this second zero overwrites the group size itself, so the erased
    // bytes must be reported ahead of that mismatch.
    image[c.offset + 1] = 0x00;  // the first offset is the one named, even where the next is 0xFF too
    const std::uint16_t crc = CalcCrc16(image.data() + 8, good.end - 8);
    image[4] = static_cast<std::uint8_t>(crc);
    image[5] = static_cast<std::uint8_t>(crc >> 8);
    ImageSummary summary;
    std::string problem;
    char want[128];
    std::snprintf(want, sizeof want, "byte 0x%zX is 0x00, not 0xFF: %s must stay erased", c.offset, c.what);
    EXPECT_FALSE(CheckImage(image.data(), image.size(), summary, problem)) << want;
    EXPECT_EQ(problem, want);
    ASSERT_TRUE(CheckImage(good.image.data(), good.image.size(), summary, problem)) << problem;
  }
}

TEST(LookUpBarcode, SurvivesArbitraryBytes) {
  std::vector<std::uint8_t> junk(0x600, 0x00);
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<std::uint8_t>(i * 37);
  // A group size other than 0 keeps the junk from looking like an empty database, so the lookup
  // meets offsets far outside the 0x600 bytes and must still return nothing. Ten bytes, in the
  // next call, end before the group size.
  junk[DATA_GROUP_SIZE] = 3;
  EXPECT_FALSE(LookUpBarcode(junk.data(), junk.size(), MakeBarcodeField("1")).has_value());
  EXPECT_FALSE(LookUpBarcode(junk.data(), 10, MakeBarcodeField("1")).has_value());
}

}  // namespace
