/*
 * Checks the text made from a recorded error: it starts with the system's message for the code,
 * and it names the udev rule file just when opening a node failed for lack of rights.
 */
#include "link/platform/hidraw_error_text.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cerrno>
#include <cstring>

namespace {

using hid::hidraw::DescribeError;
using hid::hidraw::LastError;

struct ErrorCase {
  const char* name;
  // Filled as the errno code, a flag that is true for a failed open, and the path of the node.
  LastError error;
  bool namesTheRule;
};
// Test names in CTest show the case, not its bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class DescribesErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(DescribesErrors, WithTheSystemsTextAndTheRuleOnlyWhenRightsAreMissing) {
  const ErrorCase& c = GetParam();
  const std::string text = DescribeError(c.error);
  // Searching backwards from position 0 can match only there, so this tests for a prefix.
  EXPECT_EQ(text.rfind(std::strerror(c.error.code), 0), 0u) << text;
  const bool namesRule = text.find(hid::hidraw::UDEV_RULE_FILE) != std::string::npos;
  EXPECT_EQ(namesRule, c.namesTheRule) << text;
  if (c.namesTheRule) {
    EXPECT_NE(text.find("lacks the rights"), std::string::npos) << text;
    EXPECT_NE(text.find(c.error.path), std::string::npos) << text;
  }
}

// EACCES and EPERM both bring the hint, but not without the open flag, as the third row shows. The
// flag alone is not enough either: ENOENT on an open gives the plain message.
INSTANTIATE_TEST_SUITE_P(Errors, DescribesErrors,
                         testing::Values(ErrorCase{"OpenDenied", {EACCES, true, "/dev/hidraw2"}, true},
                                         ErrorCase{"OpenNotPermitted", {EPERM, true, "/dev/hidraw5"}, true},
                                         ErrorCase{"DeniedOutsideAnOpen", {EACCES, false, ""}, false},
                                         ErrorCase{"OpenOfAGoneNode", {ENOENT, true, "/dev/hidraw2"}, false},
                                         ErrorCase{"Unplugged", {ENODEV, false, ""}, false},
                                         ErrorCase{"TimedOut", {ETIMEDOUT, false, ""}, false}),
                         [](const testing::TestParamInfo<ErrorCase>& tested) { return tested.param.name; });

}  // namespace
