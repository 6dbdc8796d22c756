// The udev rule grants what the link opens: the scanner model's vendor and
// each of its modes' products, one line each, in the lower-case hex sysfs
// writes.
#include <gtest/gtest.h>

#include <fstream>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "format/scanner_kind.h"

namespace {

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

TEST(UdevRule, GrantsEveryModeOfTheScannerModelAndNothingElse) {
  std::ifstream file(QUENLAR_UDEV_RULE);
  ASSERT_TRUE(file) << QUENLAR_UDEV_RULE;
  const std::regex rule(
      R"re(SUBSYSTEM=="hidraw", KERNEL=="hidraw\*", SUBSYSTEMS=="usb", ATTRS\{idVendor\}=="([0-9a-f]{4})", )re"
      R"re(ATTRS\{idProduct\}=="([0-9a-f]{4})", TAG\+="uaccess"(, .*)?)re");
  std::multiset<std::string> granted;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, rule)) << line;
    EXPECT_EQ(match[1].str(), Hex4(SCANNER.vendorId)) << line;
    granted.insert(match[2].str());
  }
  const std::multiset<std::string> modes = {Hex4(SCANNER.ProductId(ScannerMode::Normal)),
                                            Hex4(SCANNER.ProductId(ScannerMode::Loading)),
                                            Hex4(SCANNER.ProductId(ScannerMode::Direct))};
  EXPECT_EQ(granted, modes);
}

}  // namespace
