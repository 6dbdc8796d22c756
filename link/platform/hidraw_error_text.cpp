#include "link/platform/hidraw_error_text.h"

#include <cerrno>
#include <cstring>

namespace hid::hidraw {
namespace {

// strerror_r comes in two shapes (GNU returns the text, POSIX fills the
// buffer); these overloads take whichever the C library declares.
[[maybe_unused]] const char* TextOf(const char* gnuResult, const char*) { return gnuResult; }
[[maybe_unused]] const char* TextOf(int posixResult, const char* buffer) {
  return posixResult == 0 ? buffer : "Unknown error";
}

std::string SystemText(int code) {
  char buffer[256] = {};
  return TextOf(strerror_r(code, buffer, sizeof buffer), buffer);
}

}  // namespace

std::string DescribeError(const LastError& error) {
  std::string text = SystemText(error.code);
  if (error.fromOpen && (error.code == EACCES || error.code == EPERM)) {
    text += ": this user lacks the rights to read and write the scanner's hidraw node";
    if (!error.path.empty()) text += " " + error.path;
    text += ". Install the udev rule ";
    text += UDEV_RULE_FILE;
    text += " into /etc/udev/rules.d/, then unplug and replug the scanner.";
  }
  return text;
}

}  // namespace hid::hidraw
