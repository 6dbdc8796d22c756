// A build without a native HID stack: only the virtual scanner can be used.
#include "link/platform.h"

namespace hid {

std::unique_ptr<Platform> MakeNativePlatform(const std::string& /*sysfsRoot*/) { return nullptr; }

}  // namespace hid
