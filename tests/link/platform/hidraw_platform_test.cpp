// The hidraw platform over the fixture tree (tests/link/platform/fixtures/sys, made
// by make_fixtures.py). The /dev side is a folder of FIFOs: opened
// read/write, a FIFO gives back what is written to it, so a report written
// into it stands for one that the device sends.
#include "link/platform/hidraw_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "support/temp_file.h"

namespace {

using hid::Handle;
using hid::OpenMode;
using hid::Transfer;
using Report = std::vector<std::uint8_t>;

// The macro is a string literal, joined with "/sys" at compile time.
const std::string SYS = HIDRAW_FIXTURES_DIR "/sys";

// Dev adds its own slash, and listed paths are compared as text, so a doubled slash would break
// the matches. The size check keeps a lone "/" from becoming empty.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Gives each test a platform over the fixture sysfs tree and an empty folder in place of /dev. The
// members are initialised in the order of their declaration, and each needs the one before it: the
// folder gives the root, and the root goes to the platform. Reordering them would use a member
// before it is built.
class HidrawPlatformTest : public testing::Test {
 protected:
  HidrawPlatformTest() : devRoot_(WithoutTrailingSlash(dev_.PathOf(""))), platform_(SYS, devRoot_) {}

  std::string Dev(const std::string& name) const { return devRoot_ + "/" + name; }
  // A failed ASSERT leaves just this helper; the test that called it goes on, marked as failed.
  void MakeNode(const std::string& name) { ASSERT_EQ(mkfifo(Dev(name).c_str(), 0600), 0); }

  // The device's side of a FIFO node: what it sends arrives at our reads.
  void DeviceSends(const std::string& node, const Report& report) {
    // On Linux a FIFO opened for both reading and writing does not wait for a peer. The platform's
    // handle must be open before this call, as unread bytes are lost when the last descriptor of a
    // FIFO closes.
    const int fd = open(Dev(node).c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, report.data(), report.size()), static_cast<ssize_t>(report.size()));
    close(fd);  // the FIFO keeps the bytes while our handle holds it open
  }

  TempFolder dev_;  // the /dev of the test: empty until a test makes a node
  const std::string devRoot_;
  hid::HidrawPlatform platform_;
};

// Counts the index up from 0 until the platform refuses it, so an unknown or closed set would give
// an empty list.
std::vector<std::string> ListAll(hid::Platform& platform, hid::InterfaceSet set) {
  std::vector<std::string> paths;
  std::string path;
  for (unsigned i = 0; platform.InterfacePath(set, i, path); ++i) paths.push_back(path);
  return paths;
}

TEST_F(HidrawPlatformTest, ListsEachNodeByNumberAndEachCollectionOfAMultiCollectionNode) {
  const hid::InterfaceSet set = platform_.OpenInterfaceSet();
  ASSERT_NE(set, hid::NO_INTERFACE_SET);
  // The order is by number: sorted as text, hidraw10 would come before hidraw2. Node 3 is listed
  // by its three collections and not by its plain path. hidraw10 is listed although its descriptor
  // cannot be parsed.
  EXPECT_EQ(ListAll(platform_, set),
            (std::vector<std::string>{Dev("hidraw0"), Dev("hidraw1"), Dev("hidraw2"), Dev("hidraw3#1"),
                                      Dev("hidraw3#2"), Dev("hidraw3#3"), Dev("hidraw10")}));
  EXPECT_EQ(platform_.OpenInterfaceSetCount(), 1u);
  platform_.CloseInterfaceSet(set);
  EXPECT_EQ(platform_.OpenInterfaceSetCount(), 0u);
  std::string path;
  EXPECT_FALSE(platform_.InterfacePath(set, 0, path)) << "a closed set has no members";
}

TEST_F(HidrawPlatformTest, EachInterfaceNamesThePortOfItsUsbDevice) {
  // hidraw1 and hidraw2 are two interfaces of the device on port 3; no /dev
  // node is needed, since the port comes from sysfs alone.
  EXPECT_EQ(platform_.InterfacePort(Dev("hidraw1")), "usb-0000:00:14.0-3");
  EXPECT_EQ(platform_.InterfacePort(Dev("hidraw2")), "usb-0000:00:14.0-3");
  // The collection suffix does not matter for the port, which belongs to the node's device.
  EXPECT_EQ(platform_.InterfacePort(Dev("hidraw3#2")), "usb-0000:00:14.0-4");
  EXPECT_EQ(platform_.InterfacePort(Dev("hidraw10")), "usb-0000:00:14.0-5");
  EXPECT_EQ(platform_.InterfacePort(Dev("hidraw7")), "") << "no such node";
  EXPECT_EQ(platform_.InterfacePort("/elsewhere/hidraw1"), "") << "not a path of this platform";
}

TEST_F(HidrawPlatformTest, EachSetIsASnapshotOfItsOwn) {
  const hid::InterfaceSet first = platform_.OpenInterfaceSet();
  const hid::InterfaceSet second = platform_.OpenInterfaceSet();
  EXPECT_NE(first, second);
  platform_.CloseInterfaceSet(first);
  // Closing the first set must leave the second whole: four plain nodes and the three collections
  // of hidraw3 make 7.
  EXPECT_EQ(ListAll(platform_, second).size(), 7u);
  platform_.CloseInterfaceSet(second);
}

// A missing class folder is a failure with an error text, unlike a class folder without nodes,
// which the next test expects to give a valid set.
TEST(HidrawPlatformSets, NoHidrawClassGivesNoSet) {
  hid::HidrawPlatform platform(HIDRAW_FIXTURES_DIR "/no-such-sys", "/dev");
  EXPECT_EQ(platform.OpenInterfaceSet(), hid::NO_INTERFACE_SET);
  EXPECT_EQ(platform.LastErrorText(), std::strerror(ENOENT));
}

TEST(HidrawPlatformSets, AnEmptyHidrawClassIsAnEmptySet) {
  TempFolder sys;
  std::filesystem::create_directories(sys.PathOf("class/hidraw"));
  // An entry whose name is not that of a node must be passed over, not listed.
  sys.Write("class/hidraw/not-a-node", "");
  hid::HidrawPlatform platform(sys.PathOf(""), "/dev");
  const hid::InterfaceSet set = platform.OpenInterfaceSet();
  ASSERT_NE(set, hid::NO_INTERFACE_SET);
  EXPECT_TRUE(ListAll(platform, set).empty());
  platform.CloseInterfaceSet(set);
}

// The input and output values are report lengths in bytes, with the ID byte counted. When haveCaps
// is false, the four values after it are not looked at.
struct Interface {
  const char* name;
  std::uint16_t vendor, product, version;
  bool haveCaps;
  std::uint16_t usagePage, usage, input, output;
};
// Test names in CTest show the case, not its bytes.
void PrintTo(const Interface& c, std::ostream* os) { *os << c.name; }

// The base fixture is a plain testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second testing::Test.
class QueryOpen : public HidrawPlatformTest, public testing::WithParamInterface<Interface> {};

// Query handles need no /dev node at all: the folder of nodes is empty here.
TEST_P(QueryOpen, ReadsAttributesAndCapsFromSysfsAlone) {
  const Interface& want = GetParam();
  const Handle handle = platform_.Open(Dev(want.name), OpenMode::Query);
  ASSERT_NE(handle, hid::INVALID_HANDLE) << platform_.LastErrorText();
  hid::Attributes attributes;
  ASSERT_TRUE(platform_.GetAttributes(handle, attributes));
  EXPECT_EQ(attributes.vendorId, want.vendor);
  EXPECT_EQ(attributes.productId, want.product);
  EXPECT_EQ(attributes.versionNumber, want.version);
  hid::Caps caps;
  // Compared with the flag, not just asserted true, so the row with the broken descriptor checks
  // that reading the caps fails while its attributes still work.
  ASSERT_EQ(platform_.GetCaps(handle, caps), want.haveCaps);
  if (want.haveCaps) {
    EXPECT_EQ(caps.usagePage, want.usagePage);
    EXPECT_EQ(caps.usage, want.usage);
    EXPECT_EQ(caps.inputReportByteLength, want.input);
    EXPECT_EQ(caps.outputReportByteLength, want.output);
  }
  platform_.Close(handle);
  EXPECT_EQ(platform_.OpenHandleCount(), 0u);
}

// The plain path hidraw3 opens even though the listing does not give it, and it shows the caps of
// the first collection, the same as hidraw3#1.
INSTANTIATE_TEST_SUITE_P(Fixture, QueryOpen,
                         testing::Values(Interface{"hidraw0", 0x3344, 0x0110, 0x0110, true, 0x01, 0x02, 4, 0},
                                         Interface{"hidraw1", 0x0581, 0x020C, 0x0102, true, 0x01, 0x06, 9, 2},
                                         Interface{"hidraw2", 0x0581, 0x020C, 0x0102, true, 0xFF00, 0x01, 64, 64},
                                         Interface{"hidraw3#1", 0x0581, 0x0115, 0x0201, true, 0x01, 0x06, 9, 2},
                                         Interface{"hidraw3#2", 0x0581, 0x0115, 0x0201, true, 0x01, 0x02, 4, 0},
                                         Interface{"hidraw3#3", 0x0581, 0x0115, 0x0201, true, 0xFF00, 0x02, 64, 64},
                                         Interface{"hidraw3", 0x0581, 0x0115, 0x0201, true, 0x01, 0x06, 9, 2},
                                         Interface{"hidraw10", 0x0581, 0x020C, 0x0100, false, 0, 0, 0, 0}),
                         [](const testing::TestParamInfo<Interface>& tested) {
                           std::string name = tested.param.name;
                           // GoogleTest does not allow '#' in a test name, so hidraw3#1 becomes
                           // hidraw3_1, still distinct from hidraw3.
                           for (char& c : name)
                             if (c == '#') c = '_';
                           return name;
                         });

TEST_F(HidrawPlatformTest, BrokenDescriptorSaysWhyItsCapsCannotBeRead) {
  const Handle handle = platform_.Open(Dev("hidraw10"), OpenMode::Query);
  // The open itself succeeds; the bad descriptor shows up when the caps are asked for.
  ASSERT_NE(handle, hid::INVALID_HANDLE);
  hid::Caps caps;
  EXPECT_FALSE(platform_.GetCaps(handle, caps));
  EXPECT_EQ(platform_.LastErrorText(), std::strerror(EBADMSG));
  platform_.Close(handle);
}

TEST_F(HidrawPlatformTest, PathsThatNameNoPresentCollectionDoNotOpen) {
  // Node 3 has collections 1 to 3, so #4 is past the end, and #0 is not a valid suffix. hidraw4 is
  // not in the fixture, and hidraw1 has a single collection. The one literal is wrapped in
  // std::string because a braced list in a range-for needs a single element type.
  for (const std::string& path : {Dev("hidraw3#4"), Dev("hidraw3#0"), Dev("hidraw4"), Dev("hidraw1#2"),
                                  std::string("/elsewhere/hidraw1"), Dev("sda")}) {
    EXPECT_EQ(platform_.Open(path, OpenMode::Query), hid::INVALID_HANDLE) << path;
    EXPECT_EQ(platform_.LastErrorText(), std::strerror(ENOENT)) << path;
  }
  EXPECT_EQ(platform_.OpenHandleCount(), 0u);
}

// The fixture knows hidraw2, but the folder of nodes is empty. A query open would succeed here; a
// mode that carries transfers needs the node itself. The text must equal the system's message
// exactly, with nothing added.
TEST_F(HidrawPlatformTest, TransferOpenOfAMissingNodeFailsWithoutTheRightsHint) {
  EXPECT_EQ(platform_.Open(Dev("hidraw2"), OpenMode::Waited), hid::INVALID_HANDLE);
  EXPECT_EQ(platform_.LastErrorText(), std::strerror(ENOENT));
  EXPECT_EQ(platform_.OpenHandleCount(), 0u);
}

TEST_F(HidrawPlatformTest, QueryHandlesCarryNoTransfers) {
  // The node exists, so the transfers below fail because of the handle's mode and not because of a
  // missing file.
  MakeNode("hidraw2");
  const Handle handle = platform_.Open(Dev("hidraw2"), OpenMode::Query);
  ASSERT_NE(handle, hid::INVALID_HANDLE);
  Report report(64, 0);
  EXPECT_EQ(platform_.Write(handle, hid::NO_WAIT, report.data(), report.size(), 0), Transfer::Failed);
  EXPECT_EQ(platform_.Read(handle, hid::NO_WAIT, report.data(), report.size(), 0), Transfer::Failed);
  EXPECT_EQ(platform_.LastErrorText(), std::strerror(EBADF));
  platform_.Close(handle);
}

TEST_F(HidrawPlatformTest, WriteThenReadOnAnOpenedNode) {
  MakeNode("hidraw2");
  const Handle handle = platform_.Open(Dev("hidraw2"), OpenMode::Waited);
  ASSERT_NE(handle, hid::INVALID_HANDLE) << platform_.LastErrorText();
  const hid::Wait event = platform_.OpenWait();
  Report out(64, 0x3C);
  // Byte 0 is the report ID. This node's reports are numbered, so the same 64 bytes come back
  // without a byte being put in front.
  out[0] = 0xBA;
  ASSERT_EQ(platform_.Write(handle, event, out.data(), out.size(), 4000), Transfer::Completed);
  Report in(64, 0);
  ASSERT_EQ(platform_.Read(handle, event, in.data(), in.size(), 1000), Transfer::Completed);
  EXPECT_EQ(in, out) << "the FIFO hands the written report back";
  // The FIFO is empty again after one report. With a timeout of 0 that counts as TimedOut, not as
  // Failed.
  EXPECT_EQ(platform_.Read(handle, event, in.data(), in.size(), 0), Transfer::TimedOut);
  platform_.CloseWait(event);
  platform_.Close(handle);
  EXPECT_EQ(platform_.OpenHandleCount(), 0u);
  EXPECT_EQ(platform_.OpenEventCount(), 0u);
}

TEST_F(HidrawPlatformTest, AnUnnumberedNodesReportsGetAZeroIdByte) {
  MakeNode("hidraw1");
  const Handle handle = platform_.Open(Dev("hidraw1"), OpenMode::Plain);
  ASSERT_NE(handle, hid::INVALID_HANDLE);
  // Sent after the open, so that the bytes survive the closing of the sender's descriptor. It is 8
  // bytes, the keyboard's input without an ID.
  DeviceSends("hidraw1", {0x02, 0x00, 0x04, 0x05, 0x00, 0x00, 0x00, 0x00});
  // The filler 0xEE occurs nowhere in the expected report, so a byte that the read leaves
  // untouched shows up. The 8 bytes sent must land at positions 1 to 8 behind a zero: 0x02 moves
  // from 0 to 1, 0x04 from 2 to 3.
  Report in(9, 0xEE);
  ASSERT_EQ(platform_.Read(handle, hid::NO_WAIT, in.data(), in.size(), 0), Transfer::Completed);
  EXPECT_EQ(in, (Report{0x00, 0x02, 0x00, 0x04, 0x05, 0x00, 0x00, 0x00, 0x00}));
  platform_.Close(handle);
}

// Reports of the combined device's node, each 64 bytes so that the FIFO
// hands them out one per read.
TEST_F(HidrawPlatformTest, EachCollectionOfASharedNodeReadsOnlyItsOwnReports) {
  MakeNode("hidraw3");
  const Handle keyboard = platform_.Open(Dev("hidraw3#1"), OpenMode::Waited);
  const Handle vendor = platform_.Open(Dev("hidraw3#3"), OpenMode::Waited);
  ASSERT_NE(keyboard, hid::INVALID_HANDLE);
  ASSERT_NE(vendor, hid::INVALID_HANDLE);
  // The first byte decides who gets a report: ID 1 is the keyboard's, 0xBA the vendor
  // collection's.
  Report keys(64, 0x01), answer(64, 0x55);
  answer[0] = 0xBA;
  DeviceSends("hidraw3", keys);
  DeviceSends("hidraw3", answer);
  Report in(64, 0);
  // The keyboard's report is first in the queue. Even with a timeout of 0, the read has to go on
  // past it to the vendor report instead of giving up.
  ASSERT_EQ(platform_.Read(vendor, hid::NO_WAIT, in.data(), in.size(), 0), Transfer::Completed);
  EXPECT_EQ(in, answer) << "the keyboard's report before it is not the vendor collection's";

  // A FIFO hands out each byte once, so what the vendor read passed over is gone, and the keyboard
  // needs reports of its own. The order is reversed to make this handle skip one too.
  DeviceSends("hidraw3", answer);
  DeviceSends("hidraw3", keys);
  ASSERT_EQ(platform_.Read(keyboard, hid::NO_WAIT, in.data(), in.size(), 0), Transfer::Completed);
  EXPECT_EQ(in, keys);
  platform_.Close(keyboard);
  platform_.Close(vendor);
}

// The second close of a handle must neither lower the count again nor touch another handle: 2 goes
// to 1 and stays there, and b still answers.
TEST_F(HidrawPlatformTest, ClosingTwiceClosesOnce) {
  const Handle a = platform_.Open(Dev("hidraw2"), OpenMode::Query);
  const Handle b = platform_.Open(Dev("hidraw1"), OpenMode::Query);
  ASSERT_NE(a, b);
  EXPECT_EQ(platform_.OpenHandleCount(), 2u);
  platform_.Close(a);
  platform_.Close(a);
  EXPECT_EQ(platform_.OpenHandleCount(), 1u);
  hid::Attributes attributes;
  EXPECT_FALSE(platform_.GetAttributes(a, attributes)) << "a closed handle";
  EXPECT_TRUE(platform_.GetAttributes(b, attributes));
  platform_.Close(b);
}

// Waits follow the same rule as handles: closing a twice takes the count from 2 to 1, not to 0,
// and b can still be closed afterwards.
TEST_F(HidrawPlatformTest, JobEventsAreDistinctTokensThatAreCounted) {
  const hid::Wait a = platform_.OpenWait(), b = platform_.OpenWait();
  EXPECT_NE(a, hid::NO_WAIT);
  EXPECT_NE(b, hid::NO_WAIT);
  EXPECT_NE(a, b);
  EXPECT_EQ(platform_.OpenEventCount(), 2u);
  platform_.CloseWait(a);
  platform_.CloseWait(a);
  EXPECT_EQ(platform_.OpenEventCount(), 1u);
  platform_.CloseWait(b);
  EXPECT_EQ(platform_.OpenEventCount(), 0u);
}

TEST(HidrawPlatformClock, NowIsTheLocalTimeFieldForField) {
  const char* oldTz = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer that getenv gave.
  const std::string saved = oldTz ? oldTz : "";
  // The sign in a POSIX TZ string is reversed: -8 means 8 hours ahead of UTC.
  setenv("TZ", "XST-8", 1);  // UTC+8, a zone without daylight saving
  tzset();
  hid::HidrawPlatform platform(SYS, "/dev");
  // The second may change while Now runs, so the clock is read on both sides and a match with any
  // second in between is accepted.
  const std::time_t before = std::time(nullptr);
  const hid::LocalTime now = platform.Now();
  const std::time_t after = std::time(nullptr);
  bool matched = false;
  for (std::time_t t = before; t <= after && !matched; ++t) {
    std::tm gm{};
    // Shifting by 28800 seconds and converting as UTC gives the local fields without the C
    // library's zone handling. For example, 20:00 UTC becomes 04:00 on the next day, so the date
    // fields are tested along with the hour.
    const std::time_t shifted = t + 8 * 3600;
    gmtime_r(&shifted, &gm);
    // std::tm counts years from 1900 and months from 0, while LocalTime holds the calendar values.
    matched = now.year == gm.tm_year + 1900 && now.month == gm.tm_mon + 1 && now.day == gm.tm_mday &&
              now.dayOfWeek == gm.tm_wday && now.hour == gm.tm_hour && now.minute == gm.tm_min &&
              now.second == gm.tm_sec;
  }
  // An unset TZ and an empty one are different settings, so a variable that was not there is
  // removed again instead of being set to the empty text. The tzset below makes the C library take
  // up the restored zone for later tests.
  if (oldTz) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
  EXPECT_TRUE(matched) << now.year << "-" << now.month << "-" << now.day << " " << now.hour << ":" << now.minute << ":"
                       << now.second;
  // Milliseconds have no counterpart in std::time, so just their upper limit is checked.
  EXPECT_LT(now.milliseconds, 1000);
}

TEST(HidrawPlatformNative, IsTheHidrawPlatformOverSys) {
  // The factory is given the sysfs root alone, and the path below shows that it takes /dev for the
  // nodes. Listing needs no node there, so the test does not depend on a connected device.
  const std::unique_ptr<hid::Platform> platform = hid::MakeNativePlatform(SYS);
  ASSERT_NE(platform, nullptr);
  const hid::InterfaceSet set = platform->OpenInterfaceSet();
  ASSERT_NE(set, hid::NO_INTERFACE_SET);
  std::string first;
  ASSERT_TRUE(platform->InterfacePath(set, 0, first));
  EXPECT_EQ(first, "/dev/hidraw0");
  platform->CloseInterfaceSet(set);
}

}  // namespace
