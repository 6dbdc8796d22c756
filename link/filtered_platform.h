#pragma once
// The platform seen through a filter: what --device PATH and --port PORT
// pick out of the bus.
#include <string>

#include "link/platform.h"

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
  hid::Wait OpenWait() override { return inner_.OpenWait(); }
  void CloseWait(hid::Wait e) override { inner_.CloseWait(e); }
  hid::Transfer Write(hid::Handle h, hid::Wait e, const std::uint8_t* d, std::size_t n, std::uint32_t t) override {
    return inner_.Write(h, e, d, n, t);
  }
  hid::Transfer Read(hid::Handle h, hid::Wait e, std::uint8_t* d, std::size_t n, std::uint32_t t) override {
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
