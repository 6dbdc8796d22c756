// Scanning on the virtual scanner: a database laid out by hand is written
// into its flash over the report protocol, then looked up as the firmware
// does. Also the flash file that keeps the flash between runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "report_builder.h"
#include "sim/virtual_scanner.h"
#include "sim_host.h"

namespace r = test_reports;

namespace {

// A multiple of 4096, so a sector-sized step from here always lands on an address that an erase
// accepts.
constexpr std::uint32_t DATA_AREA = 0x120000;
// The group index before it needs 64 entries of 17 bytes from 0x1D and so ends at 0x45D, clear of
// this offset.
constexpr std::size_t RECORD_INDEX = 0x500;

// An entry takes 17 bytes: the barcode in 13, filled up with 0xFF, then the offset in 4 with the
// high byte first. Characters after the 13th are dropped. The same layout serves the group index,
// where the offset leads to a record entry, and the record index, where it leads to a text.
void PutEntry(std::vector<std::uint8_t>& data, std::size_t at, const std::string& barcode, std::size_t offset) {
  for (std::size_t i = 0; i < 13; ++i) data[at + i] = i < barcode.size() ? static_cast<std::uint8_t>(barcode[i]) : 0xFF;
  for (std::size_t i = 0; i < 4; ++i) data[at + 13 + i] = static_cast<std::uint8_t>(offset >> (24 - 8 * i));
}

// The data area of a database of sorted records: group size, group index,
// record index, texts; offsets big-endian from the data area's first byte.
std::vector<std::uint8_t> BuildDataArea(const std::vector<std::pair<std::string, std::string>>& records) {
  // The records are spread over 64 groups as evenly as possible: each gets q, and the first rest
  // groups get one more. 150 records give q = 2 and rest = 22, so 22 groups of 3 and 42 groups of
  // 2.
  const std::size_t n = records.size(), q = n / 64, rest = n % 64;
  // The texts follow the last record entry directly. With two records they begin at 0x500 + 34 =
  // 0x522.
  std::size_t textAt = RECORD_INDEX + 17 * n, size = textAt;
  for (const auto& record : records) size += 1 + record.second.size();
  // The 0xFF fill leaves unused group entries looking like erased flash.
  std::vector<std::uint8_t> data(size, 0xFF);
  // This is the size of the largest group, not the number of groups. It is one byte, so a group
  // can hold at most 255 records.
  data[0x1C] = static_cast<std::uint8_t>(rest ? q + 1 : q);
  std::size_t k = 0;
  // With fewer than 64 records, q is 0 and each used group holds one record; the test on k ends
  // the loop before an empty group would read past the records.
  for (std::size_t g = 0; g < 64 && k < n; ++g) {
    // Must come before the inner loop, while k still names the group's first record.
    PutEntry(data, 0x1D + 17 * g, records[k].first, RECORD_INDEX + 17 * k);
    for (std::size_t i = 0; i < (g < rest ? q + 1 : q); ++i, ++k) {
      PutEntry(data, RECORD_INDEX + 17 * k, records[k].first, textAt);
      // One length byte precedes each text, which limits a text to 255 bytes. An empty text still
      // takes its length byte.
      data[textAt] = static_cast<std::uint8_t>(records[k].second.size());
      std::copy(records[k].second.begin(), records[k].second.end(),
                data.begin() + static_cast<std::ptrdiff_t>(textAt + 1));
      textAt += 1 + records[k].second.size();
    }
  }
  return data;
}

// Erases and writes the data area sector by sector, in blocks of at most 52
// bytes that stay inside their sector.
void Download(VirtualScanner& scanner, const std::vector<std::uint8_t>& data) {
  // The ASSERT macros need a void function and leave only this one when they fail, so callers go
  // on to check ProtocolErrors() themselves.
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice());
  Report answer;
  for (std::size_t sector = 0; sector < data.size(); sector += 4096) {
    // The erase must come before the sector's writes, since a write can clear bits but not set
    // them.
    ASSERT_EQ(host.Exchange(r::Erase(static_cast<std::uint32_t>(DATA_AREA + sector)), answer),
              hid::Transfer::Completed);
    const std::size_t end = std::min(data.size(), sector + 4096);
    // Counting restarts at each sector, so no block crosses a boundary: a full sector takes 78
    // blocks of 52 bytes and a last one of 40.
    for (std::size_t x = sector; x < end; x += 52) {
      const std::size_t n = std::min<std::size_t>(52, end - x);
      ASSERT_EQ(host.Exchange(r::Write(static_cast<std::uint32_t>(DATA_AREA + x), data.data() + x, n), answer),
                hid::Transfer::Completed);
    }
  }
}

VirtualOptions StartingAs(Identity identity) {
  VirtualOptions options;
  options.start = identity;
  return options;
}

// Ascending 13-digit barcodes.
std::string Digits(std::size_t i) { return std::to_string(6900000000000ull + i * 7919); }

TEST(HandBuiltDatabase, GivesTheKnownBytesOfTwoRecords) {
  // Two records: 1234567890123 with text 4E 3A 61 0A, 2345678901234 with none.
  const auto data = BuildDataArea({{"1234567890123", "\x4E\x3A\x61\x0A"}, {"2345678901234", ""}});
  // 0x522 for the start of the texts, plus 1 + 4 bytes for the first text and 1 for the empty
  // second one.
  ASSERT_EQ(data.size(), 0x528u);
  EXPECT_EQ(data[0x1C], 0x01);
  // The offset of the first group entry, at 0x1D + 13. Two records make two groups of one, so this
  // group points to the first record entry at 0x500.
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin() + 0x2A, data.begin() + 0x2E),
            (std::vector<std::uint8_t>{0x00, 0x00, 0x05, 0x00}));
  // The second group's offset, 17 bytes further on, points to the second record entry at 0x500 +
  // 17 = 0x511.
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin() + 0x3B, data.begin() + 0x3F),
            (std::vector<std::uint8_t>{0x00, 0x00, 0x05, 0x11}));
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin() + 0x50D, data.begin() + 0x511),
            (std::vector<std::uint8_t>{0x00, 0x00, 0x05, 0x22}));
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin() + 0x522, data.end()),
            (std::vector<std::uint8_t>{0x04, 0x4E, 0x3A, 0x61, 0x0A, 0x00}));
}

TEST(VirtualScan, FindsEachRecordOfASmallDatabase) {
  // Loading mode, because a scanner in normal mode does not accept the erase and write reports
  // that Download sends.
  VirtualScanner scanner(StartingAs(Identity::Loading));
  EXPECT_FALSE(scanner.Scan("1234567890123").has_value());  // erased flash: no database
  // In field order: the 0xFF fill sorts a short barcode after longer ones it begins.
  const std::vector<std::pair<std::string, std::string>> records = {
      {"1234567890123", "\xC4\xE3\xBA\xC3\n"}, {"123", "short\n"}, {"2345678901234", ""}};
  Download(scanner, BuildDataArea(records));
  ASSERT_TRUE(scanner.ProtocolErrors().empty()) << scanner.ProtocolErrors().front();
  for (const auto& [barcode, text] : records) {
    const auto found = scanner.Scan(barcode);
    ASSERT_TRUE(found.has_value()) << barcode;
    // The record with an empty text must come back as a present but empty string, which differs
    // from a barcode that was not found.
    EXPECT_EQ(*found, text) << barcode;
  }
  // Neither the beginning of a stored barcode nor a stored barcode with a digit added may match.
  EXPECT_FALSE(scanner.Scan("12").has_value());
  EXPECT_FALSE(scanner.Scan("1234").has_value());
  EXPECT_FALSE(scanner.Scan("9999999999999").has_value());
  EXPECT_FALSE(scanner.Scan("12345678901234").has_value());  // longer than any field
}

TEST(VirtualScan, FindsRecordsInGroupsOfSeveral) {
  VirtualScanner scanner(StartingAs(Identity::Direct));
  std::vector<std::pair<std::string, std::string>> records;
  for (std::size_t i = 0; i < 150; ++i) records.push_back({Digits(i), "text " + std::to_string(i) + "\n"});
  const auto data = BuildDataArea(records);
  // 1280 + 150 * 17 = 3830 bytes come before the texts, and the texts with their length bytes add
  // 1390, so Download has to cross a sector boundary.
  ASSERT_GT(data.size(), 4096u);  // two sectors
  EXPECT_EQ(data[0x1C], 3);       // 150 = 2 * 64 + 22
  Download(scanner, data);
  ASSERT_TRUE(scanner.ProtocolErrors().empty()) << scanner.ProtocolErrors().front();
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto found = scanner.Scan(records[i].first);
    ASSERT_TRUE(found.has_value()) << i;
    EXPECT_EQ(*found, records[i].second);
  }
  // 6900000000001 falls between the first record and the second, so the search reaches a filled
  // group and must still report nothing.
  EXPECT_FALSE(scanner.Scan(Digits(0).substr(0, 12) + "1").has_value());
}

// --- the flash file -------------------------------------------------------------

class FlashFile : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    // The random number keeps test runs that overlap from sharing a folder.
    folder_ = std::filesystem::temp_directory_path() / ("sim-flash-" + std::to_string(seed()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string PathOf(const char* name) const { return (folder_ / name).string(); }
  VirtualOptions WithFlash(const std::string& path) const {
    VirtualOptions options;
    options.start = Identity::Loading;
    options.flashFile = path;
    return options;
  }

  std::filesystem::path folder_;
};

TEST_F(FlashFile, KeepsTheFlashFromOneRunToTheNext) {
  const std::string path = PathOf("flash.bin");
  const auto data = BuildDataArea({{"4711", "kept\n"}});
  {
    VirtualScanner first(WithFlash(path));
    // The file does not exist yet, and that must not count as a startup error.
    EXPECT_TRUE(first.StartupError().empty());
    Download(first, data);
    std::string error;
    ASSERT_TRUE(first.SaveFlash(&error)) << error;
  }
  // The file holds the whole flash, not just the part that was written.
  ASSERT_EQ(std::filesystem::file_size(path), 4u * 1024 * 1024);
  VirtualScanner second(WithFlash(path));
  EXPECT_TRUE(second.StartupError().empty());
  EXPECT_EQ(second.Scan("4711").value_or("none"), "kept\n");
}

TEST_F(FlashFile, SaveFlashWritesAtOnce) {
  const std::string path = PathOf("now.bin");
  VirtualScanner scanner(WithFlash(path));
  Download(scanner, {0x12, 0x34});
  std::string error;
  ASSERT_TRUE(scanner.SaveFlash(&error)) << error;
  // The scanner still exists here, so what is read was put there by SaveFlash and not by anything
  // done at destruction.
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes(4 * 1024 * 1024);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[DATA_AREA]), 0x12);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[DATA_AREA + 1]), 0x34);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[DATA_AREA + 2]), 0xFF);
}

TEST_F(FlashFile, RefusesAFileLargerThanTheFlash) {
  const std::string path = PathOf("big.bin");
  // One byte too many. The stream is a temporary, so the file is complete and closed before the
  // scanner opens it.
  std::ofstream(path, std::ios::binary) << std::string(4 * 1024 * 1024 + 1, '\0');
  VirtualScanner scanner(WithFlash(path));
  EXPECT_NE(scanner.StartupError().find("larger"), std::string::npos) << scanner.StartupError();
  // The file is all zeros, so 0xFF here shows that none of it was taken over before the refusal.
  EXPECT_EQ(scanner.Model().Flash().Bytes()[0], 0xFF);
}

TEST(FlashWithoutFile, SaveFlashSaysWhy) {
  // Default options name no flash file, so there is nowhere to save to.
  VirtualScanner scanner;
  std::string error;
  EXPECT_FALSE(scanner.SaveFlash(&error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
