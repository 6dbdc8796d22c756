// The scanners on a bus, each once and in the order of their ports, however
// the system happens to list their interfaces (by node number, which a
// scanner changes when it comes back from its switch).
#include "app/scanner_list.h"
#include "link/filtered_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/virtual_options.h"
#include "sim/virtual_scanner.h"

namespace {

// The bus with its interfaces listed last first.
class ReversedBus : public FilteredPlatform {
 public:
  explicit ReversedBus(hid::Platform& inner) : FilteredPlatform(inner, "", ""), inner_(inner) {}
  bool InterfacePath(hid::InterfaceSet set, unsigned index, std::string& path) override {
    unsigned count = 0;
    while (inner_.InterfacePath(set, count, path)) ++count;
    return index < count && inner_.InterfacePath(set, count - 1 - index, path);
  }

 private:
  hid::Platform& inner_;
};

std::vector<std::string> Ports(hid::Platform& platform) {
  std::vector<std::string> ports;
  for (const AttachedScanner& scanner : ListScanners(platform)) ports.push_back(scanner.port);
  return ports;
}

TEST(ListScanners, InTheOrderOfTheirPortsWhateverTheListingsOrder) {
  VirtualOptions options;
  std::string error;
  ASSERT_TRUE(ParseVirtualOptions("loading,count=12", options, error)) << error;
  VirtualScanner bus(options);
  ReversedBus reversed(bus);
  std::vector<std::string> want;
  for (int k = 1; k <= 12; ++k) want.push_back("v" + std::to_string(k));
  EXPECT_EQ(Ports(bus), want);
  EXPECT_EQ(Ports(reversed), want);
  for (const AttachedScanner& scanner : ListScanners(reversed)) EXPECT_EQ(scanner.interfaces.size(), 2u);
}

TEST(PortBefore, NumbersByTheirValueTheRestAsText) {
  // (A hex digit after a digit ends the number: 1d before 14.)
  const std::vector<std::string> sorted = {
      "usb-0000:00:1d.0-1",
      "usb-0000:00:14.0-2",
      "usb-0000:00:14.0-2.3",
      "usb-0000:00:14.0-2.10",
      "usb-0000:00:14.0-4",
      "usb-0000:00:14.0-12",
      "v2",
      "v02x",
      "v10",
  };
  for (std::size_t i = 0; i < sorted.size(); ++i)
    for (std::size_t j = 0; j < sorted.size(); ++j)
      EXPECT_EQ(PortBefore(sorted[i], sorted[j]), i < j) << sorted[i] << " and " << sorted[j];
}

}  // namespace
