/*
 * Checks the text form of an interface path in both directions: building it from a root, a node
 * number and a collection number, and parsing it back under a given root. Collection 0 stands for
 * the plain node and has no suffix.
 */
#include "link/platform/hidraw_interface_path.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using hid::hidraw::InterfaceName;

TEST(InterfacePath, PlainNodeAndNumberedCollections) {
  EXPECT_EQ(hid::hidraw::InterfacePath("/dev", 3, 0), "/dev/hidraw3");
  EXPECT_EQ(hid::hidraw::InterfacePath("/dev", 3, 2), "/dev/hidraw3#2");
  EXPECT_EQ(hid::hidraw::InterfacePath("/tmp/x", 12, 1), "/tmp/x/hidraw12#1");
}

struct PathCase {
  const char* path;
  bool ok;
  unsigned node, collection;
};
// Test names in CTest show the case, not its bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << (*c.path ? c.path : "(empty)"); }

class ParsesInterfacePath : public testing::TestWithParam<PathCase> {};

TEST_P(ParsesInterfacePath, UnderTheDevRoot) {
  const PathCase& c = GetParam();
  // Start values that no row expects, so a parser that reports success without filling the name is
  // noticed.
  InterfaceName name{99, 99};
  ASSERT_EQ(hid::hidraw::ParseInterfacePath("/dev", c.path, name), c.ok) << c.path;
  if (c.ok) {
    EXPECT_EQ(name.node, c.node);
    EXPECT_EQ(name.collection, c.collection);
  } else {
    EXPECT_EQ(name.node, 99u) << "a rejected path leaves the name alone";
  }
}

// A path has one accepted spelling: #0 is refused because the plain node already says it, and so
// are leading zeros. 99999999999 does not fit in a 32-bit unsigned number and must be refused, not
// wrapped to some other node.
INSTANTIATE_TEST_SUITE_P(
    Paths, ParsesInterfacePath,
    testing::Values(PathCase{"/dev/hidraw0", true, 0, 0}, PathCase{"/dev/hidraw10", true, 10, 0},
                    PathCase{"/dev/hidraw3#1", true, 3, 1}, PathCase{"/dev/hidraw3#12", true, 3, 12},
                    PathCase{"/dev/hidraw3#0", false, 0, 0}, PathCase{"/dev/hidraw3#", false, 0, 0},
                    PathCase{"/dev/hidraw3#01", false, 0, 0}, PathCase{"/dev/hidraw03", false, 0, 0},
                    PathCase{"/dev/hidraw", false, 0, 0}, PathCase{"/dev/hidraw-1", false, 0, 0},
                    PathCase{"/dev/hidraw1/../sda", false, 0, 0}, PathCase{"/dev/hidraw99999999999", false, 0, 0},
                    PathCase{"/dev/sda", false, 0, 0}, PathCase{"/other/hidraw1", false, 0, 0},
                    PathCase{"", false, 0, 0}));

TEST(ParseInterfacePath, RoundTripsWhatInterfacePathMakes) {
  // 0 takes the form without a suffix, /r/hidraw7, while 1 and 5 take the form with one.
  for (unsigned collection : {0u, 1u, 5u}) {
    InterfaceName name;
    ASSERT_TRUE(hid::hidraw::ParseInterfacePath("/r", hid::hidraw::InterfacePath("/r", 7, collection), name));
    EXPECT_EQ(name.node, 7u);
    EXPECT_EQ(name.collection, collection);
  }
}

}  // namespace
