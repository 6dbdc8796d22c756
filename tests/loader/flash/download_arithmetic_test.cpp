// The download's arithmetic for chosen data lengths D: sectors erased, block
// sizes written and read back, the label's texts in order, the flash after.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "format/flash_database.h"
#include "loader/flash/download.h"
#include "support/report_bytes.h"
#include "support/scanner_fixture.h"
#include "support/test_image.h"

namespace {

using Sizes = std::vector<std::size_t>;
using Texts = std::vector<std::string>;

Sizes Times(std::size_t count, std::size_t size) { return Sizes(count, size); }
Sizes operator+(Sizes a, const Sizes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// "first%" up to "last%", each once.
Texts Percentages(unsigned first, unsigned last) {
  Texts labels;
  for (unsigned p = first; p <= last; ++p) labels.push_back(std::to_string(p) + "%");
  return labels;
}
Texts operator+(Texts a, const Texts& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Sizes FULL_SECTOR = Times(78, 52) + Sizes{40};

struct ArithmeticCase {
  std::size_t dataLength;
  Sizes blocks;  // the size of each block, in order
  Texts labels;  // the percentages as the label shows them, in order
};

void PrintTo(const ArithmeticCase& c, std::ostream* os) { *os << "D = " << c.dataLength; }

std::string Name(const ::testing::TestParamInfo<ArithmeticCase>& info) {
  return "D" + std::to_string(info.param.dataLength);
}

std::uint32_t AddressOf(const Report& report) {
  return static_cast<std::uint32_t>(report[3]) << 24 | static_cast<std::uint32_t>(report[4]) << 16 |
         static_cast<std::uint32_t>(report[5]) << 8 | report[6];
}

class DownloadArithmetic : public ScannerFixtureOf<::testing::TestWithParam<ArithmeticCase>> {};

TEST_P(DownloadArithmetic, ErasesWritesAndCountsAsTheDataLengthGives) {
  const std::size_t d = GetParam().dataLength;
  const std::size_t sectors = (d + FLASH_SECTOR_SIZE - 1) / FLASH_SECTOR_SIZE;
  Start("loading");
  PutTestImage(d);
  // The sector behind the data holds something; the download must not touch it.
  const std::uint32_t behind = DATA_AREA_ADDRESS + static_cast<std::uint32_t>(sectors * FLASH_SECTOR_SIZE);
  const Bytes kept(FLASH_SECTOR_SIZE, 0x3C);
  scanner().Model().Flash().Program(behind, kept.data(), kept.size());

  EXPECT_EQ(DownloadTestImage(link()), DownloadEnd::LoadingMode);
  EXPECT_EQ(window_.WithoutLabels(), (Events{"log:开始加载!", "log:加载完成"}));
  EXPECT_EQ(Labels(), GetParam().labels);

  // The exchanges: per sector one erase, then a write and its read-back per block.
  const std::vector<Report> reports = scanner().OutputReports();
  Bytes wantCommands;
  std::size_t block = 0;
  for (std::size_t sector = 0; sector < sectors; ++sector) {
    wantCommands.push_back(CMD_ERASE_SECTOR);
    for (std::size_t s = 0; s < BLOCKS_PER_SECTOR && block < GetParam().blocks.size(); ++s, ++block)
      wantCommands.insert(wantCommands.end(), {CMD_WRITE_BLOCK, CMD_READ_BLOCK});
  }
  wantCommands.push_back(CMD_FINISH_LOADING);
  EXPECT_EQ(Commands(reports), wantCommands);

  std::vector<std::uint32_t> erased, wantErased;
  Sizes written, read;
  std::uint32_t nextAddress = DATA_AREA_ADDRESS;
  for (const Report& report : reports) {
    if (report[1] == CMD_ERASE_SECTOR) erased.push_back(AddressOf(report));
    if (report[1] == CMD_WRITE_BLOCK) {
      written.push_back(report[2] - 4u);
      EXPECT_EQ(AddressOf(report), nextAddress);
    }
    if (report[1] == CMD_READ_BLOCK) {
      read.push_back(report[7]);
      EXPECT_EQ(AddressOf(report), nextAddress);
      nextAddress += report[7];
    }
  }
  for (std::size_t sector = 0; sector < sectors; ++sector)
    wantErased.push_back(DATA_AREA_ADDRESS + static_cast<std::uint32_t>(sector * FLASH_SECTOR_SIZE));
  EXPECT_EQ(erased, wantErased);
  EXPECT_EQ(written, GetParam().blocks);
  EXPECT_EQ(read, GetParam().blocks);

  const std::uint8_t* flash = scanner().Model().Flash().Bytes();
  EXPECT_TRUE(std::equal(ImageData(), ImageData() + d, flash + DATA_AREA_ADDRESS));
  EXPECT_TRUE(std::all_of(flash + DATA_AREA_ADDRESS + d, flash + behind, [](std::uint8_t b) { return b == 0xFF; }));
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), flash + behind));
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, DownloadArithmetic,
    ::testing::Values(ArithmeticCase{0, {}, {"0%", "100%"}}, ArithmeticCase{1, {1}, {"0%", "1%", "100%"}},
                      // Below 100 bytes the step is 0: each block raises the percentage by one.
                      ArithmeticCase{50, {50}, {"0%", "1%", "100%"}},
                      ArithmeticCase{99, {52, 47}, {"0%", "1%", "2%", "100%"}},
                      // A step of 1 byte and 53 counted per block: still one step per block.
                      ArithmeticCase{104, {52, 52}, {"0%", "1%", "2%", "100%"}},
                      ArithmeticCase{4096, FULL_SECTOR, Percentages(0, 79) + Texts{"100%"}},
                      ArithmeticCase{4097, FULL_SECTOR + Sizes{1}, Percentages(0, 80) + Texts{"100%"}},
                      // 53 counted for 52 written reaches 100% before the end; it stays there.
                      ArithmeticCase{8192, FULL_SECTOR + FULL_SECTOR,
                                     Percentages(0, 100) + Texts{"100%", "100%", "100%", "100%"}}),
    Name);

}  // namespace
