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

// The platform seen through a filter: only the interfaces whose path is
// `path` (when given) or whose port is `port` (when given).
class FilteredPlatform : public hid::Platform {
 public:
  FilteredPlatform(hid::Platform& inner, std::string path, std::string port)
      : inner_(inner), path_(std::move(path)), port_(std::move(port)) {}

  hid::InterfaceSet OpenInterfaceSet() override { return inner_.OpenInterfaceSet(); }
  bool InterfacePath(hid::InterfaceSet set, unsigned index, std::string& path) override;
  void CloseInterfaceSet(hid::InterfaceSet set) override { inner_.CloseInterfaceSet(set); }
  std::string InterfacePort(const std::string& path) override { return inner_.InterfacePort(path); }
  hid::Handle Open(const std::string& path, hid::OpenMode mode) override { return inner_.Open(path, mode); }
  void Close(hid::Handle handle) override { inner_.Close(handle); }
  bool GetAttributes(hid::Handle h, hid::Attributes& a) override { return inner_.GetAttributes(h, a); }
  bool GetCaps(hid::Handle h, hid::Caps& c) override { return inner_.GetCaps(h, c); }
  hid::Event CreateJobEvent() override { return inner_.CreateJobEvent(); }
  void CloseEvent(hid::Event e) override { inner_.CloseEvent(e); }
  hid::Transfer Write(hid::Handle h, hid::Event e, const std::uint8_t* d, std::size_t n, std::uint32_t t) override {
    return inner_.Write(h, e, d, n, t);
  }
  hid::Transfer Read(hid::Handle h, hid::Event e, std::uint8_t* d, std::size_t n, std::uint32_t t) override {
    return inner_.Read(h, e, d, n, t);
  }
  void Sleep(std::uint32_t ms) override { inner_.Sleep(ms); }
  hid::LocalTime Now() override { return inner_.Now(); }
  std::string LastErrorText() override { return inner_.LastErrorText(); }
  bool LastOpenWasRefused() override { return inner_.LastOpenWasRefused(); }

 private:
  bool Passes(const std::string& path);

  hid::Platform& inner_;
  std::string path_;
  std::string port_;
};
