#pragma once
// The host side of a test: finds the scanner's vendor collection on the
// virtual bus the way the link does (by usage page), opens it and exchanges
// reports, with the job's event for overlapped handles.
#include <string>
#include <vector>

#include "link/platform.h"
#include "sim/virtual_scanner.h"

class SimHost {
 public:
  explicit SimHost(VirtualScanner& scanner) : scanner_(scanner) {}
  ~SimHost() { CloseDevice(); }

  std::vector<std::string> Paths() {
    std::vector<std::string> paths;
    const hid::InterfaceSet set = scanner_.OpenInterfaceSet();
    std::string path;
    for (unsigned i = 0; scanner_.InterfacePath(set, i, path); ++i) paths.push_back(path);
    scanner_.CloseInterfaceSet(set);
    return paths;
  }

  // The path of the first collection with that usage page and usage, or "".
  std::string PathWithUsage(std::uint16_t usagePage, std::uint16_t usage) {
    for (const std::string& path : Paths()) {
      const hid::Handle h = scanner_.Open(path, hid::OpenMode::Query);
      hid::Caps caps;
      const bool match = h != hid::INVALID_HANDLE && scanner_.GetCaps(h, caps) && caps.usagePage == usagePage &&
                         caps.usage == usage;
      if (h != hid::INVALID_HANDLE) scanner_.Close(h);
      if (match) return path;
    }
    return "";
  }

  std::string VendorPath() { return PathWithUsage(0xFF00, 0x0001); }

  // Opens the vendor collection; with Overlapped also the job's event.
  bool OpenDevice(hid::OpenMode mode = hid::OpenMode::Waited) {
    CloseDevice();
    const std::string path = VendorPath();
    if (path.empty()) return false;
    handle_ = scanner_.Open(path, mode);
    if (mode == hid::OpenMode::Waited) event_ = scanner_.OpenWait();
    return handle_ != hid::INVALID_HANDLE;
  }

  void CloseDevice() {
    if (handle_ != hid::INVALID_HANDLE) scanner_.Close(handle_);
    if (event_ != hid::NO_WAIT) scanner_.CloseWait(event_);
    handle_ = hid::INVALID_HANDLE;
    event_ = hid::NO_WAIT;
  }

  hid::Transfer Write(const Report& report, std::uint32_t timeoutMs = 4000) {
    return scanner_.Write(handle_, event_, report.data(), report.size(), timeoutMs);
  }

  hid::Transfer Read(Report& answer, std::uint32_t timeoutMs = 1000) {
    answer.fill(0);
    return scanner_.Read(handle_, event_, answer.data(), answer.size(), timeoutMs);
  }

  // One exchange; Completed only when both halves completed.
  hid::Transfer Exchange(const Report& report, Report& answer, std::uint32_t readTimeoutMs = 1000) {
    const hid::Transfer written = Write(report);
    if (written != hid::Transfer::Completed) return written;
    return Read(answer, readTimeoutMs);
  }

  hid::Handle handle() const { return handle_; }
  hid::Wait event() const { return event_; }

 private:
  VirtualScanner& scanner_;
  hid::Handle handle_ = hid::INVALID_HANDLE;
  hid::Wait event_ = hid::NO_WAIT;
};
