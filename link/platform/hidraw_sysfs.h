#pragma once
// What sysfs tells about hidraw nodes: which are present, their device's
// identifiers (the HID device's `uevent`) and its report descriptor.
// Reading these needs no rights on the /dev node.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/platform.h"

namespace hid::hidraw {

// Numbers N of <sysfsRoot>/class/hidraw/hidrawN, ascending by number (so
// hidraw10 follows hidraw9). False, with errno in `error`, when the class
// folder cannot be read.
bool ListNodes(const std::string& sysfsRoot, std::vector<unsigned>& nodes, int& error);

std::string NodeDirectory(const std::string& sysfsRoot, unsigned node);

// Bus, vendor and product from a uevent's "HID_ID=0003:00000581:0000020C".
bool ParseHidId(std::string_view uevent, std::uint16_t& bus, Attributes& attributes);

// The node's device identifiers; the version is the USB device's bcdDevice
// when the device sits on USB, else 0.
bool ReadNodeAttributes(const std::string& nodeDir, Attributes& attributes, int& error);

// The port from a uevent's "HID_PHYS=usb-0000:00:14.0-3/input1": the value
// without its "/inputN" part, so that every interface of one USB device, in
// every mode, names the same port. False when there is none.
bool ParseHidPhysPort(std::string_view uevent, std::string& port);

// The port of the device behind the node.
bool ReadNodePort(const std::string& nodeDir, std::string& port, int& error);

bool ReadNodeDescriptor(const std::string& nodeDir, std::vector<std::uint8_t>& descriptor, int& error);

}  // namespace hid::hidraw
