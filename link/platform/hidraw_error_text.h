#pragma once
// The text of the last error of the hidraw platform's calls.
#include <string>

namespace hid::hidraw {

// The udev rule that gives the logged-in user access to the scanner's
// hidraw nodes (shipped in packaging/linux/).
inline constexpr const char* UDEV_RULE_FILE = "70-quenlar-scanner.rules";

struct LastError {
  int code = 0;           // errno
  bool fromOpen = false;  // opening a node for transfers failed
  std::string path;       // the node that was opened
};

// strerror_r's text; an open refused for lack of rights also says which rule
// grants them, since that is what the user has to do about it.
std::string DescribeError(const LastError& error);

}  // namespace hid::hidraw
