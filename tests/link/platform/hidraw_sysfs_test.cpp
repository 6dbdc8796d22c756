#include "link/platform/hidraw_sysfs.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cerrno>
#include <string>
#include <vector>

namespace {

const std::string SYS = HIDRAW_FIXTURES_DIR "/sys";

struct HidIdCase {
  const char* name;
  const char* uevent;
  bool ok;
  std::uint16_t bus, vendor, product;
};
// Test names in CTest show the case, not its bytes.
void PrintTo(const HidIdCase& c, std::ostream* os) { *os << c.name; }

class ParsesHidId : public testing::TestWithParam<HidIdCase> {};

TEST_P(ParsesHidId, FromTheDevicesUevent) {
  const HidIdCase& c = GetParam();
  std::uint16_t bus = 0xEEEE;
  hid::Attributes attributes;
  attributes.vendorId = attributes.productId = 0xEEEE;
  ASSERT_EQ(hid::hidraw::ParseHidId(c.uevent, bus, attributes), c.ok);
  if (!c.ok) {
    EXPECT_EQ(attributes.vendorId, 0xEEEE) << "a failed parse leaves the attributes alone";
    return;
  }
  EXPECT_EQ(bus, c.bus);
  EXPECT_EQ(attributes.vendorId, c.vendor);
  EXPECT_EQ(attributes.productId, c.product);
}

INSTANTIATE_TEST_SUITE_P(
    Uevents, ParsesHidId,
    testing::Values(HidIdCase{"Usb", "DRIVER=hid-generic\nHID_ID=0003:00000581:0000020C\nHID_NAME=x\n", true, 3, 0x0581,
                              0x020C},
                    HidIdCase{"Bluetooth", "HID_ID=0005:0000046A:00000110", true, 5, 0x046A, 0x0110},
                    HidIdCase{"LowerCaseHex", "HID_ID=0003:00000581:0000020c\n", true, 3, 0x0581, 0x020C},
                    HidIdCase{"KeyMustStartTheLine", "XHID_ID=0003:00000581:0000020C\n", false, 0, 0, 0},
                    HidIdCase{"NoHidId", "DRIVER=hid-generic\nHID_NAME=x\n", false, 0, 0, 0},
                    HidIdCase{"TwoFields", "HID_ID=0003:00000581\n", false, 0, 0, 0},
                    HidIdCase{"NotHex", "HID_ID=0003:0000058G:0000020C\n", false, 0, 0, 0},
                    HidIdCase{"EmptyField", "HID_ID=0003::0000020C\n", false, 0, 0, 0},
                    HidIdCase{"VendorAbove16Bits", "HID_ID=0003:00010581:0000020C\n", false, 0, 0, 0}),
    [](const testing::TestParamInfo<HidIdCase>& tested) { return tested.param.name; });

struct PortCase {
  const char* name;
  const char* uevent;
  const char* port;  // nullptr: none
};
void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

class ParsesHidPhysPort : public testing::TestWithParam<PortCase> {};

TEST_P(ParsesHidPhysPort, WithoutTheInterfacePart) {
  const PortCase& c = GetParam();
  std::string port = "untouched";
  ASSERT_EQ(hid::hidraw::ParseHidPhysPort(c.uevent, port), c.port != nullptr);
  EXPECT_EQ(port, c.port ? c.port : "untouched");
}

INSTANTIATE_TEST_SUITE_P(
    Uevents, ParsesHidPhysPort,
    testing::Values(PortCase{"FirstInterface", "HID_ID=0003:00000581:0000020C\nHID_PHYS=usb-0000:00:14.0-3/input0\n",
                             "usb-0000:00:14.0-3"},
                    PortCase{"SecondInterfaceSamePort", "HID_PHYS=usb-0000:00:14.0-3/input1", "usb-0000:00:14.0-3"},
                    PortCase{"BehindAHub", "HID_PHYS=usb-0000:00:14.0-2.3/input12\n", "usb-0000:00:14.0-2.3"},
                    PortCase{"NoInterfacePart", "HID_PHYS=virtual-bus-2\n", "virtual-bus-2"},
                    // A device's own name cannot reach a terminal raw or forge a line.
                    PortCase{"ControlCharactersEscaped", "HID_PHYS=usb-1\r\x1b]0;t\x07\xe2\x80\xa8-2/input0\n",
                             "usb-1\\r\\x1b]0;t\\x07\\u2028-2"},
                    PortCase{"AnotherWordAfterTheSlashStays", "HID_PHYS=usb-1/inputs\n", "usb-1/inputs"},
                    PortCase{"InputWithoutNumber", "HID_PHYS=usb-1/input\n", "usb-1/input"},
                    PortCase{"KeyMustStartTheLine", "XHID_PHYS=usb-1/input0\n", nullptr},
                    PortCase{"Empty", "HID_PHYS=\n", nullptr},
                    PortCase{"OnlyTheInterface", "HID_PHYS=/input0\n", nullptr},
                    PortCase{"Missing", "HID_ID=0003:00000581:0000020C\n", nullptr}),
    [](const testing::TestParamInfo<PortCase>& tested) { return tested.param.name; });

TEST(ListNodes, SortsByNodeNumberNotByName) {
  std::vector<unsigned> nodes;
  int error = 0;
  ASSERT_TRUE(hid::hidraw::ListNodes(SYS, nodes, error));
  EXPECT_EQ(nodes, (std::vector<unsigned>{0, 1, 2, 3, 10}));
}

TEST(ListNodes, FailsWithErrnoWhenThereIsNoHidrawClass) {
  std::vector<unsigned> nodes{7};
  int error = 0;
  EXPECT_FALSE(hid::hidraw::ListNodes(SYS + "/devices", nodes, error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_TRUE(nodes.empty());
}

TEST(ReadNodeAttributes, TakesIdsFromTheHidDeviceAndVersionFromTheUsbDevice) {
  hid::Attributes attributes;
  int error = 0;
  ASSERT_TRUE(hid::hidraw::ReadNodeAttributes(hid::hidraw::NodeDirectory(SYS, 2), attributes, error));
  EXPECT_EQ(attributes.vendorId, 0x0581);
  EXPECT_EQ(attributes.productId, 0x020C);
  EXPECT_EQ(attributes.versionNumber, 0x0102);
}

TEST(ReadNodeAttributes, FailsForAMissingNode) {
  hid::Attributes attributes;
  int error = 0;
  EXPECT_FALSE(hid::hidraw::ReadNodeAttributes(hid::hidraw::NodeDirectory(SYS, 4), attributes, error));
  EXPECT_EQ(error, ENOENT);
}

TEST(ReadNodeDescriptor, ReadsTheBinaryDescriptorWhole) {
  std::vector<std::uint8_t> descriptor;
  int error = 0;
  ASSERT_TRUE(hid::hidraw::ReadNodeDescriptor(hid::hidraw::NodeDirectory(SYS, 2), descriptor, error));
  ASSERT_EQ(descriptor.size(), 29u);
  EXPECT_EQ(descriptor.front(), 0x06);
  EXPECT_EQ(descriptor[8], 0xBA);  // Report ID 0xBA
  EXPECT_EQ(descriptor.back(), 0xC0);
}

}  // namespace
