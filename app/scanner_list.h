#pragma once
// The scanners on the bus, each once: a scanner has several HID interfaces
// (a keyboard and the vendor collection) and is known by the port it hangs
// on, which stays the same while it leaves the bus and comes back in another
// mode.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/platform.h"

struct AttachedScanner {
  std::string port;                     // the platform's port, or the first path when it names none
  std::uint16_t productId = 0;          // the mode it is in
  std::vector<std::string> interfaces;  // its interface paths, in the listing's order
};

// "normal", "loading" or "direct" for a scanner's product ID; nullptr for
// any other product.
const char* ScannerModeName(std::uint16_t productId);

// Every scanner on `platform`, in the order of their ports (PortBefore).
std::vector<AttachedScanner> ListScanners(hid::Platform& platform);

// The order of ports: as text, but runs of digits by their value, so that
// v2 comes before v10 and usb-1-4 before usb-1-12.
bool PortBefore(std::string_view a, std::string_view b);
