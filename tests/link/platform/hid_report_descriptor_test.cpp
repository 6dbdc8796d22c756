/*
 * Checks the report descriptor parser against byte sequences with known results. Two tables, one
 * of well-formed descriptors and one of malformed ones, feed parameterised tests; separate tests
 * cover the input report IDs and a descriptor cut short at successive bytes. The bytes come from
 * the Descriptor builder or are written by hand, and they reach the parser through Parse. Expected
 * lengths are in bytes and count one extra byte for the report ID, even where the descriptor uses
 * no IDs; a direction without a report has length 0.
 */
#include "link/platform/hid_report_descriptor.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "descriptor_builder.h"

namespace {

using hid::CollectionCaps;
using hid::DescriptorError;
using hid::ParseReportDescriptor;
using hidraw_test::Bytes;
using hidraw_test::Descriptor;

// Rows fill this by position, so the order of the fields matters: page, usage, then the input,
// output and feature lengths.
struct Expected {
  std::uint16_t usagePage, usage, input, output, feature;
  bool usesReportIds;
};

struct Case {
  std::string name;
  Descriptor descriptor;
  std::vector<Expected> collections;
};
// Test names in CTest show the case, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The parse of an exactly sized copy, so that a read past the end is a heap
// overflow that the sanitizer builds catch.
hid::ReportDescriptor Parse(const Bytes& bytes) {
  // A vector grown by appending may own spare capacity, and a read past its end would then land
  // inside the allocation unnoticed.
  const Bytes copy(bytes);
  return ParseReportDescriptor(copy);
}

// The case name becomes part of the GoogleTest name, so it must be unique and made of letters,
// digits and underscores. Expected collections stand in the order in which the descriptor opens
// them.
std::vector<Case> GoodCases() {
  using namespace hidraw_test;
  std::vector<Case> cases;
  // 8 bytes of input and the ID byte make 9, 1 byte of output and the ID byte make 2.
  cases.push_back({"BootKeyboardWithoutReportIds", Keyboard(), {{0x01, 0x06, 9, 2, 0, false}}});
  cases.push_back({"ScannerVendorCollection", ScannerVendor(), {{0xFF00, 0x01, 64, 64, 0, true}}});
  cases.push_back({"MouseHasNoOutputReport", Mouse(), {{0x01, 0x02, 4, 0, 0, false}}});
  // Lengths must not add up across top-level collections. The two devices that had no IDs above
  // get one here, which turns usesReportIds true but leaves 9 and 4 as they were, since the ID
  // byte was already counted.
  cases.push_back({"KeyboardMouseAndVendorInOneDescriptor",
                   Descriptor().Append(Keyboard(1)).Append(Mouse(2)).Append(ScannerVendor(0x02)),
                   {{0x01, 0x06, 9, 2, 0, true}, {0x01, 0x02, 4, 0, 0, true}, {0xFF00, 0x02, 64, 64, 0, true}}});
  // IDs 1, 2 and 3 carry 10, 40 and 20 bytes. The result is the longest plus its ID byte, 40 + 1 =
  // 41, neither the sum nor the last one. ReportSize is a global item, so setting it once serves
  // all three.
  cases.push_back({"LongestReportIdOfTheCollectionCounts",
                   Descriptor()
                       .UsagePage(0xFF00)
                       .Usage(1)
                       .Application()
                       .ReportId(1)
                       .ReportSize(8)
                       .ReportCount(10)
                       .Input()
                       .ReportId(2)
                       .ReportCount(40)
                       .Input()
                       .ReportId(3)
                       .ReportCount(20)
                       .Input()
                       .EndCollection(),
                   {{0xFF00, 0x01, 41, 0, 0, true}}});
  // Input is 3 x 4 = 12 bits, which takes 2 bytes, and 3 with the ID byte. The single output bit
  // takes 1 byte, and 2 with the ID byte.
  cases.push_back({"BitsRoundUpToWholeBytes",
                   Descriptor()
                       .UsagePage(0xFF00)
                       .Usage(1)
                       .Application()
                       .ReportSize(4)
                       .ReportCount(3)
                       .Input()
                       .ReportSize(1)
                       .ReportCount(1)
                       .Output()
                       .EndCollection(),
                   {{0xFF00, 0x01, 3, 2, 0, false}}});
  // Feature and input share ID 5 but are summed separately: 7 + 1 = 8 and 2 + 1 = 3.
  cases.push_back({"FeatureReportsAreCountedApart",
                   Descriptor()
                       .UsagePage(0xFF00)
                       .Usage(1)
                       .Application()
                       .ReportId(5)
                       .ReportSize(8)
                       .ReportCount(7)
                       .Feature()
                       .ReportCount(2)
                       .Input()
                       .EndCollection(),
                   {{0xFF00, 0x01, 3, 0, 8, true}}});
  // The data of the long item would itself read as valid short items: size 64, count 64, Input.
  // Stepped over whole, it leaves 63 bytes of input, so 63 + 1 = 64.
  cases.push_back({"LongItemIsSteppedOver",
                   Descriptor()
                       .UsagePage(0xFF00)
                       .Usage(1)
                       .Application()
                       .LongItem(0x10, {0x75, 0x40, 0x95, 0x40, 0x81, 0x02})  // would be 4096 bits if read
                       .ReportSize(8)
                       .ReportCount(63)
                       .Input()
                       .EndCollection(),
                   {{0xFF00, 0x01, 64, 0, 0, false}}});
  // The first Input adds 4 x 16 = 64 bits. Pop brings back both size and count, so the second adds
  // 8 x 8 = 64 more: 128 bits are 16 bytes, 17 with the ID byte.
  cases.push_back({"PopRestoresTheReportSizeOfPush",
                   Descriptor()
                       .UsagePage(0xFF00)
                       .Usage(1)
                       .Application()
                       .ReportSize(8)
                       .ReportCount(8)
                       .Push()
                       .ReportSize(16)
                       .ReportCount(4)
                       .Input()
                       .Pop()
                       .Input()  // 8 x 8 bits again
                       .EndCollection(),
                   {{0xFF00, 0x01, 17, 0, 0, false}}});
  cases.push_back(
      {"PopRestoresTheUsagePage",
       Descriptor().UsagePage(0x01).Push().UsagePage(0xFF00).Pop().Usage(0x06).Application().EndCollection(),
       {{0x01, 0x06, 0, 0, 0, false}}});
  // A short usage holds no page of its own. It is joined with the page in force when the
  // Collection item comes, here 0xFF00, not with the one in force at the Usage item.
  cases.push_back({"UsagePageAfterUsageAppliesAtTheCollection",
                   Descriptor().UsagePage(0x01).Usage(0x02).UsagePage(0xFF00).Application().EndCollection(),
                   {{0xFF00, 0x02, 0, 0, 0, false}}});
  // The argument 4 asks for four data bytes. The upper half of 0x00010006 is then page 0x01 and
  // the lower half usage 0x06, and this page wins over the global 0xFF00.
  cases.push_back({"ExtendedUsageCarriesItsOwnPage",
                   Descriptor().UsagePage(0xFF00).Usage(0x00010006, 4).Application().EndCollection(),
                   {{0x01, 0x06, 0, 0, 0, false}}});
  cases.push_back({"FirstUsageNamesTheCollection",
                   Descriptor().UsagePage(0x01).Usage(0x06).Usage(0x02).Application().EndCollection(),
                   {{0x01, 0x06, 0, 0, 0, false}}});
  // Usage is a local item and ends with the main item that uses it, so the second collection gets
  // usage 0. The usage page is global and stays 0x01.
  cases.push_back({"UsageOfAnEarlierMainItemDoesNotCarryOver",
                   Descriptor().UsagePage(0x01).Usage(0x06).Application().EndCollection().Application().EndCollection(),
                   {{0x01, 0x06, 0, 0, 0, false}, {0x01, 0x00, 0, 0, 0, false}}});
  // The two inner collections add their 4 bytes each to the outer one: 4 + 4 + 1 = 9. Their
  // EndCollection items must not close the outer one early, or the second field would be lost.
  cases.push_back({"NestedCollectionsBelongToTheirTopLevelCollection",
                   Descriptor()
                       .UsagePage(0xFF00)
                       .Usage(1)
                       .Application()
                       .Collection(0x02)
                       .ReportSize(8)
                       .ReportCount(4)
                       .Input()
                       .Physical()
                       .ReportCount(4)
                       .Input()
                       .EndCollection()
                       .EndCollection()
                       .EndCollection(),
                   {{0xFF00, 0x01, 9, 0, 0, false}}});
  // The fields outside add nothing, but their global items still count: the ReportSize of 8 set
  // before the collection gives its 2 bytes of input, so 2 + 1 = 3.
  cases.push_back({"ItemsOutsideAnyCollectionAreIgnored",
                   Descriptor()
                       .ReportSize(8)
                       .ReportCount(100)
                       .Input()
                       .UsagePage(0xFF00)
                       .Usage(1)
                       .Application()
                       .ReportCount(2)
                       .Input()
                       .EndCollection()
                       .ReportCount(100)
                       .Output(),
                   {{0xFF00, 0x01, 3, 0, 0, false}}});
  // The physical collection at the outermost level yields no entry, and its 2 bytes must not leak
  // into the vendor collection that follows.
  cases.push_back(
      {"OutermostNonApplicationCollectionIsNoTopLevelCollection",
       Descriptor().UsagePage(0x01).Usage(0x06).Physical().ReportSize(8).ReportCount(2).Input().EndCollection().Append(
           ScannerVendor()),
       {{0xFF00, 0x01, 64, 64, 0, true}}});
  // The prefix 0x0D has the reserved item type 3 and announces one data byte. The parser has to
  // skip that byte too, or 0x55 would be taken for the next item.
  cases.push_back({"ReservedShortItemIsIgnored",
                   Descriptor().Raw({0x0D, 0x55}).Append(ScannerVendor()),
                   {{0xFF00, 0x01, 64, 64, 0, true}}});
  // No bytes at all is a successful parse with an empty list, not an error.
  cases.push_back({"EmptyDescriptorHasNoCollection", Descriptor(), {}});
  return cases;
}

class ParsesCollections : public testing::TestWithParam<Case> {};

TEST_P(ParsesCollections, AsWindowsCountsThem) {
  const Case& c = GetParam();
  const hid::ReportDescriptor result = Parse(c.descriptor.bytes());
  ASSERT_TRUE(result.ok()) << hid::DescriptorErrorName(result.error);
  // Fatal on purpose: the loop below indexes the result by the expected count.
  ASSERT_EQ(result.collections.size(), c.collections.size());
  for (std::size_t i = 0; i < c.collections.size(); ++i) {
    const CollectionCaps& got = result.collections[i];
    const Expected& want = c.collections[i];
    SCOPED_TRACE("collection " + std::to_string(i));
    EXPECT_EQ(got.usagePage, want.usagePage);
    EXPECT_EQ(got.usage, want.usage);
    EXPECT_EQ(got.inputReportByteLength, want.input);
    EXPECT_EQ(got.outputReportByteLength, want.output);
    EXPECT_EQ(got.featureReportByteLength, want.feature);
    EXPECT_EQ(got.usesReportIds, want.usesReportIds);
  }
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ParsesCollections, testing::ValuesIn(GoodCases()),
                         [](const testing::TestParamInfo<Case>& tested) { return tested.param.name; });

TEST(ReportDescriptorInputIds, NameTheIdsOfEachCollectionsInputReports) {
  const Descriptor d =
      Descriptor().Append(hidraw_test::Keyboard(1)).Append(hidraw_test::Mouse(2)).Append(hidraw_test::ScannerVendor());
  const hid::ReportDescriptor result = Parse(d.bytes());
  ASSERT_TRUE(result.ok());
  ASSERT_EQ(result.collections.size(), 3u);
  // One bit for each possible value of an 8-bit report ID.
  std::bitset<256> keyboard, mouse, vendor;
  keyboard.set(1);
  mouse.set(2);
  vendor.set(0xBA);
  EXPECT_EQ(result.collections[0].inputReportIds, keyboard);
  EXPECT_EQ(result.collections[1].inputReportIds, mouse);
  EXPECT_EQ(result.collections[2].inputReportIds, vendor);
}

TEST(ReportDescriptorInputIds, UnnumberedInputIsIdZero) {
  const hid::ReportDescriptor result = Parse(hidraw_test::Keyboard().bytes());
  ASSERT_EQ(result.collections.size(), 1u);
  // The constructor takes a bit pattern, not an index: the integer 1 sets bit 0, which stands for
  // ID zero.
  EXPECT_EQ(result.collections[0].inputReportIds, std::bitset<256>(1));
}

struct BadCase {
  std::string name;
  Bytes bytes;
  DescriptorError error;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// The caller must not drop more bytes than there are, since the unsigned subtraction would wrap to
// a huge size.
Bytes Cut(const Descriptor& d, std::size_t dropped) {
  Bytes b = d.bytes();
  b.resize(b.size() - dropped);
  return b;
}

// Takes the first part by value, so the shared opening bytes in BadCases stay unchanged from row
// to row.
Bytes Concat(Bytes a, std::initializer_list<std::uint8_t> tail) {
  a.insert(a.end(), tail);
  return a;
}

std::vector<BadCase> BadCases() {
  using namespace hidraw_test;
  // An opened collection that the rows complete with their own bytes. 0xC0 at the end of a row is
  // the End Collection item; with the collection closed, the fault before it is the one left to
  // report.
  const Bytes open = Descriptor().UsagePage(0xFF00).Usage(1).Application().bytes();
  Descriptor deepPush = Descriptor().UsagePage(0xFF00).Usage(1).Application();
  // The stack must refuse the seventeenth push at the latest. The collection is closed afterwards
  // so that depth is the sole fault.
  for (int i = 0; i < 17; ++i) deepPush.Push();
  deepPush.EndCollection();
  // The low two bits of a short item's prefix give its data size, with 3 meaning four bytes: 0x26
  // wants two and gets one, 0x27 wants four and gets three. 0xFE starts a long item, followed by a
  // size byte, a tag byte and the data. In 0x86, 0x00, 0x01 the value is little-endian, so the ID
  // is 256. The last row asks for 65535 x 65535 bits, far more than a 16-bit byte length can
  // express.
  return {
      {"ShortItemDataPastTheEnd", Concat(open, {0x26, 0xFF}), DescriptorError::TruncatedItem},
      {"FourByteItemDataPastTheEnd", Concat(open, {0x27, 0x01, 0x02, 0x03}), DescriptorError::TruncatedItem},
      {"LongItemHeaderPastTheEnd", Concat(open, {0xFE, 0x04}), DescriptorError::TruncatedItem},
      {"LongItemDataPastTheEnd", Concat(open, {0xFE, 0x04, 0x10, 0x01, 0x02}), DescriptorError::TruncatedItem},
      {"LongItemSizeLargerThanTheRest", Concat(open, {0xFE, 0xFF, 0x10, 0xC0}), DescriptorError::TruncatedItem},
      {"ReportIdZero", Concat(open, {0x85, 0x00, 0xC0}), DescriptorError::BadReportId},
      {"ReportIdAbove255", Concat(open, {0x86, 0x00, 0x01, 0xC0}), DescriptorError::BadReportId},
      {"PopWithoutPush", Concat(open, {0xB4, 0xC0}), DescriptorError::GlobalStackUnderflow},
      {"PushTooDeep", deepPush.bytes(), DescriptorError::GlobalStackOverflow},
      {"EndCollectionWithoutCollection", Bytes{0xC0}, DescriptorError::EndCollectionWithoutOpen},
      {"DescriptorEndsInsideACollection", Cut(ScannerVendor(), 1), DescriptorError::UnclosedCollection},
      {"ReportLongerThanAByteCount",
       Descriptor()
           .UsagePage(0xFF00)
           .Usage(1)
           .Application()
           .ReportSize(0xFFFF)
           .ReportCount(0xFFFF)
           .Input()
           .EndCollection()
           .bytes(),
       DescriptorError::ReportTooLong},
  };
}

class RejectsMalformed : public testing::TestWithParam<BadCase> {};

TEST_P(RejectsMalformed, WithTheRightError) {
  const BadCase& c = GetParam();
  EXPECT_EQ(Parse(c.bytes).error, c.error) << hid::DescriptorErrorName(Parse(c.bytes).error);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, RejectsMalformed, testing::ValuesIn(BadCases()),
                         [](const testing::TestParamInfo<BadCase>& tested) { return tested.param.name; });

// Every cut of a good descriptor. A cut inside a top-level collection fails
// (inside an item: truncated; between items: unclosed), a cut outside one
// parses with exactly the collections completed before it, and none reads
// past the cut.
TEST(TruncatedDescriptor, EveryPrefixFailsInsideACollectionAndKeepsOnlyWholeOnes) {
  const Descriptor keyboard = hidraw_test::Keyboard(1), mouse = hidraw_test::Mouse(2),
                   vendor = hidraw_test::ScannerVendor();
  // The parts are also kept separately, because their sizes give the offsets at which the
  // collections begin and end in the whole.
  const Descriptor whole = Descriptor().Append(keyboard).Append(mouse).Append(vendor);
  // Where each collection's Collection item ends and where it closes.
  struct Span {
    std::size_t opened, closed;
  };
  const std::size_t mouseStart = keyboard.size(), vendorStart = keyboard.size() + mouse.size();
  // Keyboard and mouse open after three items of 2 bytes, so at offset 6. The vendor page 0xFF00
  // needs two data bytes, which makes its opening 3 + 2 + 2 = 7 bytes long.
  const Span spans[] = {{6, keyboard.size()}, {mouseStart + 6, vendorStart}, {vendorStart + 7, whole.size()}};
  // Starts at 1, as the table of good cases has the empty descriptor, and stops before the full
  // size, so the vendor collection is never completed here.
  for (std::size_t n = 1; n < whole.size(); ++n) {
    SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
    const Bytes prefix(whole.bytes().begin(), whole.bytes().begin() + static_cast<std::ptrdiff_t>(n));
    const hid::ReportDescriptor result = Parse(prefix);
    std::size_t completed = 0;
    bool inside = false;
    for (const Span& span : spans) {
      if (n >= span.closed) ++completed;
      // With n = 6 the keyboard's Collection item is complete and the collection is open; with n =
      // 5 that item itself is cut, which counts as outside.
      if (n >= span.opened && n < span.closed) inside = true;
    }
    if (inside) {
      EXPECT_TRUE(result.error == DescriptorError::TruncatedItem || result.error == DescriptorError::UnclosedCollection)
          << hid::DescriptorErrorName(result.error);
    } else if (result.ok()) {
      EXPECT_EQ(result.collections.size(), completed);
    } else {
      EXPECT_EQ(result.error, DescriptorError::TruncatedItem);
    }
    // Right after a closing item no item is cut, so failure is not allowed here, although the
    // branch above would accept a truncated item.
    if (n == spans[0].closed || n == spans[1].closed) {
      EXPECT_TRUE(result.ok());
    }
  }
}

}  // namespace
