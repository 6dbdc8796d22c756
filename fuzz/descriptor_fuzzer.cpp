// Any bytes as a HID report descriptor, as a device might hand one to the
// hidraw layer: the parser must never read past the end or overflow, and
// every error it gives must have a name.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "link/platform/hid_report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const hid::ReportDescriptor parsed = hid::ParseReportDescriptor(std::span<const std::uint8_t>(data, size));
  if (!parsed.ok() && hid::DescriptorErrorName(parsed.error) == nullptr) std::abort();
  return 0;
}
