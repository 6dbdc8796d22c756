#pragma once
// The virtual scanner with what its options cannot stage: a path that
// refuses one kind of open, a scanner that leaves the bus right after a given
// report reached it (so the answer's read fails at once) or during the first
// pause of a job, other identifiers, and a vendor collection that declares
// other usages or report lengths. It also counts the searches.
#include <optional>
#include <string>
#include <utility>

#include "sim/virtual_scanner.h"

class StagedScanner : public VirtualScanner {
 public:
  using VirtualScanner::VirtualScanner;

  hid::Handle Open(const std::string& path, hid::OpenMode mode) override {
    if (refuseOpen && *refuseOpen == mode) return hid::INVALID_HANDLE;
    return VirtualScanner::Open(path, mode);
  }

  hid::Transfer Write(hid::Handle handle, hid::Wait event, const std::uint8_t* data, std::size_t length,
                      std::uint32_t timeoutMs) override {
    const hid::Transfer result = VirtualScanner::Write(handle, event, data, length, timeoutMs);
    // Completed is the one outcome in which the report reached the scanner.
    if (result == hid::Transfer::Completed && ++reportsTaken_ == leaveAfterReport) LeaveNow();
    return result;
  }

  void Sleep(std::uint32_t ms) override {
    if (leaveAtFirstPause && !paused_) LeaveNow();
    paused_ = true;
    VirtualScanner::Sleep(ms);
  }

  bool GetAttributes(hid::Handle handle, hid::Attributes& attributes) override {
    if (!VirtualScanner::GetAttributes(handle, attributes)) return false;
    if (attributes.vendorId == SCANNER_VID) {
      if (productId) attributes.productId = *productId;
      if (vendorId) attributes.vendorId = *vendorId;
    }
    return true;
  }

  bool GetCaps(hid::Handle handle, hid::Caps& caps) override {
    if (!VirtualScanner::GetCaps(handle, caps)) return false;
    if (caps.usagePage == 0xFF00 && reportLengths) {
      caps.inputReportByteLength = reportLengths->first;
      caps.outputReportByteLength = reportLengths->second;
    }
    if (vendorUsage && caps.usagePage == 0xFF00) {
      caps.usagePage = vendorUsage->first;
      caps.usage = vendorUsage->second;
    }
    return true;
  }

  hid::InterfaceSet OpenInterfaceSet() override {
    ++searches;
    return VirtualScanner::OpenInterfaceSet();
  }

  std::optional<hid::OpenMode> refuseOpen;
  std::optional<unsigned> leaveAfterReport;  // 1 = the first report that reaches the scanner
  bool leaveAtFirstPause = false;
  std::optional<std::uint16_t> vendorId, productId;                      // in place of the scanner's own
  std::optional<std::pair<std::uint16_t, std::uint16_t>> vendorUsage;    // page and usage
  std::optional<std::pair<std::uint16_t, std::uint16_t>> reportLengths;  // input, output
  unsigned searches = 0;

 private:
  // Only called between transfers on the test's one thread, so the model
  // may be touched without the scanner's lock.
  void LeaveNow() { Model().SetIdentity(Identity::Absent); }

  unsigned reportsTaken_ = 0;
  bool paused_ = false;
};
