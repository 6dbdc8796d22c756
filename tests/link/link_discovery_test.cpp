// A link's search on the virtual bus: which collection it accepts, the mode
// it finds in each identity for both programs, what it keeps behind.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "support/report_bytes.h"
#include "support/scanner_fixture.h"

namespace {

using Found = std::optional<ScannerMode>;
constexpr Found NONE = std::nullopt;

// Start takes the identity as its option string. The profile is a pointer, so one row gives both
// the profile to start with and the target that the test compares with the mode found.
struct DiscoveryCase {
  const char* identity;
  const LinkProfile* profile;
  Found found;
};

// googletest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failing row is dumped as raw bytes, pointers included.
void PrintTo(const DiscoveryCase& c, std::ostream* os) { *os << c.profile->name << " " << c.identity; }

// Test names must be unique within a suite. Each identity occurs once per profile, so the identity
// alone would clash.
std::string Name(const ::testing::TestParamInfo<DiscoveryCase>& info) {
  return std::string(info.param.profile->name) + "_" + info.param.identity;
}

class Discovery : public ScannerFixtureOf<::testing::TestWithParam<DiscoveryCase>> {};

TEST_P(Discovery, FindsTheModeOfTheIdentity) {
  Start(GetParam().identity, *GetParam().profile);
  EXPECT_EQ(link().FindScanner(), GetParam().found);
  EXPECT_EQ(scanner().OpenHandles(), 0u);  // the query handle never outlives the search
  // Only the program's target keeps its interface list, until the next search.
  EXPECT_EQ(scanner().OpenInterfaceSets(), GetParam().found == GetParam().profile->target ? 1u : 0u);
  // The search itself puts nothing in the window, not even when it finds no scanner.
  EXPECT_TRUE(window_.events.empty());
}

// The identity "loading" is where the two programs part: the loader's profile finds Loading, while
// the clock's finds nothing although the scanner is on the bus. For a NONE row the comparison with
// the target is false, since an empty optional equals no value, so no interface list may stay
// open.
INSTANTIATE_TEST_SUITE_P(BothPrograms, Discovery,
                         ::testing::Values(DiscoveryCase{"normal", &LOADER_PROFILE, ScannerMode::Normal},
                                           DiscoveryCase{"loading", &LOADER_PROFILE, ScannerMode::Loading},
                                           DiscoveryCase{"direct", &LOADER_PROFILE, ScannerMode::Direct},
                                           DiscoveryCase{"absent", &LOADER_PROFILE, NONE},
                                           DiscoveryCase{"normal", &CLOCK_PROFILE, ScannerMode::Normal},
                                           DiscoveryCase{"loading", &CLOCK_PROFILE, NONE},
                                           DiscoveryCase{"direct", &CLOCK_PROFILE, ScannerMode::Direct},
                                           DiscoveryCase{"absent", &CLOCK_PROFILE, NONE}),
                         Name);

struct IdentifierCase {
  const char* name;
  std::uint16_t vendorId, productId;
  Found found;
};

void PrintTo(const IdentifierCase& c, std::ostream* os) { *os << c.name; }

std::string IdentifierName(const ::testing::TestParamInfo<IdentifierCase>& info) { return info.param.name; }

class Identifiers : public ScannerFixtureOf<::testing::TestWithParam<IdentifierCase>> {};

// The identity stays "loading" in every row; the identifiers are changed after Start and before
// the search, which has to see the new ones.
TEST_P(Identifiers, OnlyTheScannersVendorAndProductsAreRecognised) {
  Start("loading");
  scanner().vendorId = GetParam().vendorId;
  scanner().productId = GetParam().productId;
  EXPECT_EQ(link().FindScanner(), GetParam().found);
}

// Each refused row is a near miss. 0x020D is an unlisted product under the right vendor, 0x0582
// comes with the very product the first row accepts, and 0x1581 differs from 0x0581 in its top
// digit alone, so a comparison of the low byte would let it through.
INSTANTIATE_TEST_SUITE_P(Rows, Identifiers,
                         ::testing::Values(IdentifierCase{"LoadingMode", 0x0581, 0x0110, ScannerMode::Loading},
                                           IdentifierCase{"NeighbourOfNormalMode", 0x0581, 0x020D, NONE},
                                           IdentifierCase{"OtherVendorsLoadingMode", 0x0582, 0x0110, NONE},
                                           IdentifierCase{"OtherVendorsDirectMode", 0x1581, 0x0115, NONE}),
                         IdentifierName);

struct UsageCase {
  const char* name;
  std::uint16_t usagePage, usage;
  bool accepted;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

std::string UsageName(const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; }

class Usages : public ScannerFixtureOf<::testing::TestWithParam<UsageCase>> {};

// The scanner's keyboard collection stays a keyboard; its vendor collection
// declares the usage of the row.
TEST_P(Usages, MouseAndKeyboardCollectionsAreNeverTheScanner) {
  Start("loading");
  // Set before the search, which judges the collection by this pair.
  scanner().vendorUsage = std::make_pair(GetParam().usagePage, GetParam().usage);
  EXPECT_EQ(link().FindScanner(), GetParam().accepted ? Found(ScannerMode::Loading) : NONE);
  // The path shows which collection was taken. In a refused row it must not name the vendor
  // collection, so a rejected candidate may not stay behind as the link's path.
  EXPECT_EQ(link().Path().find("vendor") != std::string::npos, GetParam().accepted);
}

// The pair decides, not one half of it. VendorPageUsage2 shares usage 2 with the mouse and the
// joystick shares page 1 with mouse and keyboard, yet both are accepted.
INSTANTIATE_TEST_SUITE_P(Rows, Usages,
                         ::testing::Values(UsageCase{"Mouse", 0x0001, 0x0002, false},
                                           UsageCase{"Keyboard", 0x0001, 0x0006, false},
                                           UsageCase{"VendorPageUsage2", 0xFF00, 0x0002, true},
                                           UsageCase{"GenericDesktopJoystick", 0x0001, 0x0004, true}),
                         UsageName);

class FindScannerTest : public ScannerFixture {
 protected:
  // Lists the bus through a set of its own, and closes it before returning so that it does not
  // count among the sets a link holds open. InterfacePath returning false past the last entry ends
  // the loop.
  std::vector<std::string> Listing() {
    std::vector<std::string> paths;
    const hid::InterfaceSet set = scanner().OpenInterfaceSet();
    std::string path;
    for (unsigned i = 0; scanner().InterfacePath(set, i, path); ++i) paths.push_back(path);
    scanner().CloseInterfaceSet(set);
    return paths;
  }
};

TEST_F(FindScannerTest, AcceptsTheVendorCollectionListedAfterTheKeyboard) {
  for (const char* identity : {"normal", "loading", "direct"}) {
    SCOPED_TRACE(identity);
    Start(identity);
    const std::vector<std::string> paths = Listing();
    // Fatal, because the lines below index up to paths[2].
    ASSERT_EQ(paths.size(), 3u);  // an unrelated mouse, then the scanner's two collections
    ASSERT_NE(paths[1].find("keyboard"), std::string::npos);
    link().FindScanner();
    EXPECT_EQ(link().Path(), paths[2]);
    EXPECT_EQ(link().Caps().usagePage, 0xFF00);
    EXPECT_EQ(link().Caps().usage, 0x0001);
    // 63 data bytes and the report ID make 64; HID report lengths count the ID byte.
    EXPECT_EQ(link().Caps().inputReportByteLength, 64);
    EXPECT_EQ(link().Caps().outputReportByteLength, 64);
    // Each identity needs a scanner of its own, so the fixture is taken down by hand before the
    // next Start. googletest calls TearDown once more after the loop, when scanner_ is already
    // empty, so TearDown has to cope with that.
    TearDown();
    scanner_.reset();
  }
}

TEST_F(FindScannerTest, TwoSearchesAfterTheTargetHoldOneSet) {
  Start("loading");
  EXPECT_EQ(link().FindScanner(), ScannerMode::Loading);
  EXPECT_EQ(scanner().OpenInterfaceSets(), 1u);
  EXPECT_EQ(link().FindScanner(), ScannerMode::Loading);
  // Still 1, not 2: the second search gives up the set the first one kept.
  EXPECT_EQ(scanner().OpenInterfaceSets(), 1u);
  // Proves that the second call went to the bus again instead of repeating the earlier result.
  EXPECT_EQ(scanner().searches, 2u);
}

TEST_F(FindScannerTest, ASearchAfterTheTargetThatFindsNothingReleasesTheKeptSet) {
  Start("loading");
  EXPECT_EQ(link().FindScanner(), ScannerMode::Loading);
  // The scanner disappears between two searches of the same link. The set kept by the first must
  // go even though the second has no result to replace it with.
  scanner().Model().SetIdentity(Identity::Absent);
  EXPECT_EQ(link().FindScanner(), NONE);
  EXPECT_EQ(scanner().OpenInterfaceSets(), 0u);
}

}  // namespace
