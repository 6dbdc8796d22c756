#include "app/device_session.h"

#include "link/hid_link.h"
#include "sim/virtual_scanner.h"

namespace {

// The native platform restricted to one interface path.
class OnePathPlatform : public hid::Platform {
 public:
  OnePathPlatform(hid::Platform& inner, std::string path) : inner_(inner), path_(std::move(path)) {}

  hid::InterfaceSet OpenInterfaceSet() override { return inner_.OpenInterfaceSet(); }
  bool InterfacePath(hid::InterfaceSet set, unsigned index, std::string& path) override {
    // Member `index` of the filtered list: count the matching members.
    unsigned seen = 0;
    for (unsigned i = 0; inner_.InterfacePath(set, i, path); ++i)
      if (path == path_ && seen++ == index) return true;
    return false;
  }
  void CloseInterfaceSet(hid::InterfaceSet set) override { inner_.CloseInterfaceSet(set); }
  std::string InterfacePort(const std::string& path) override { return inner_.InterfacePort(path); }
  hid::Handle Open(const std::string& path, hid::OpenMode mode) override { return inner_.Open(path, mode); }
  void Close(hid::Handle handle) override { inner_.Close(handle); }
  bool GetAttributes(hid::Handle h, hid::Attributes& a) override { return inner_.GetAttributes(h, a); }
  bool GetCaps(hid::Handle h, hid::Caps& c) override { return inner_.GetCaps(h, c); }
  hid::Event CreateJobEvent() override { return inner_.CreateJobEvent(); }
  void CloseEvent(hid::Event e) override { inner_.CloseEvent(e); }
  hid::Transfer Write(hid::Handle h, hid::Event e, const std::uint8_t* d, std::size_t n,
                      std::uint32_t t) override {
    return inner_.Write(h, e, d, n, t);
  }
  hid::Transfer Read(hid::Handle h, hid::Event e, std::uint8_t* d, std::size_t n,
                     std::uint32_t t) override {
    return inner_.Read(h, e, d, n, t);
  }
  void Sleep(std::uint32_t ms) override { inner_.Sleep(ms); }
  hid::LocalTime Now() override { return inner_.Now(); }
  std::string LastErrorText() override { return inner_.LastErrorText(); }

 private:
  hid::Platform& inner_;
  std::string path_;
};

}  // namespace

bool TakeDeviceOptions(std::vector<std::string>& args, DeviceChoice& choice, std::string& error) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--virtual" || arg.rfind("--virtual=", 0) == 0) {
      choice.useVirtual = true;
      const std::string text = arg == "--virtual" ? std::string() : arg.substr(10);
      if (!ParseVirtualOptions(text, choice.virtualOptions, error)) {
        error = "--virtual: " + error;
        return false;
      }
    } else if (arg == "--device" || arg.rfind("--device=", 0) == 0) {
      if (arg == "--device") {
        if (i + 1 >= args.size()) {
          error = "--device needs a path";
          return false;
        }
        choice.devicePath = args[++i];
      } else {
        choice.devicePath = arg.substr(9);
      }
    } else if (arg == "--trace") {
      choice.trace = true;
    } else {
      rest.push_back(arg);
    }
  }
  if (choice.useVirtual && !choice.devicePath.empty()) {
    error = "--virtual and --device exclude each other";
    return false;
  }
  args = std::move(rest);
  return true;
}

bool DeviceSession::Open(const DeviceChoice& choice, LineSink lines, std::string& error) {
  lines_ = std::move(lines);
  if (choice.useVirtual) {
    const VirtualOptions& options = choice.virtualOptions;
    auto scanner = std::make_unique<VirtualScanner>(options);
    if (!scanner->StartupError().empty()) {
      error = "--virtual: " + scanner->StartupError();
      return false;
    }
    virtual_ = scanner.get();
    if (options.trace) virtual_->SetTraceSink([this](const std::string& line) { lines_(line); });
    platform_ = std::move(scanner);
  } else {
    platform_ = hid::MakeNativePlatform();
    if (!platform_) {
      error =
          "this build has no native HID support; use --virtual[=OPTIONS] to run against the "
          "virtual scanner";
      return false;
    }
    if (!choice.devicePath.empty()) {
      filter_ = std::make_unique<OnePathPlatform>(*platform_, choice.devicePath);
    }
  }
  if (choice.trace) g_reportTrace = [this](const std::string& line) { lines_(line); };
  hid::SetPlatform(filter_ ? filter_.get() : platform_.get());
  return true;
}

void DeviceSession::Close(bool withClockLine) {
  if (closed_) return;
  closed_ = true;
  if (virtual_) {
    virtual_->SaveFlash();
    if (withClockLine) lines_(virtual_->ClockLine());
    lines_(virtual_->SummaryLine());
  }
}

DeviceSession::~DeviceSession() {
  Close(false);
  g_reportTrace = nullptr;
  hid::SetPlatform(nullptr);
}

DeviceSession::LineSink LinesTo(std::FILE* out) {
  return [out](std::string_view text) {
    std::fprintf(out, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(out);
  };
}
