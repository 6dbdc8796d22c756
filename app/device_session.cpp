#include "app/device_session.h"

#include "link/hid_link.h"
#include "sim/virtual_scanner.h"

namespace {

// The value of args[i], "NAME VALUE" or "NAME=VALUE"; i moves past it.
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
               const char* what, std::string& value, std::string& error) {
  if (args[i] == name) {
    value = i + 1 < args.size() ? args[++i] : std::string();
  } else {
    value = args[i].substr(name.size() + 1);
  }
  if (value.empty()) error = name + " needs " + what;
  return !value.empty();
}

}  // namespace

bool TakeDeviceOptions(std::vector<std::string>& args, DeviceChoice& choice, std::string& error) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--virtual" || arg.rfind("--virtual=", 0) == 0) {
      choice.useVirtual = true;
      const std::string text = arg == "--virtual" ? std::string() : arg.substr(10);
      choice.virtualText = text;
      if (!ParseVirtualOptions(text, choice.virtualOptions, error)) {
        error = "--virtual: " + error;
        return false;
      }
    } else if (arg == "--device" || arg.rfind("--device=", 0) == 0) {
      if (!TakeValue(args, i, "--device", "a path", choice.devicePath, error)) return false;
    } else if (arg == "--port" || arg.rfind("--port=", 0) == 0) {
      if (!TakeValue(args, i, "--port", "a port", choice.port, error)) return false;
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
  if (!choice.port.empty() && !choice.devicePath.empty()) {
    error = "--port and --device exclude each other";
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
  }
  if (!choice.devicePath.empty() || !choice.port.empty())
    filter_ = std::make_unique<FilteredPlatform>(*platform_, choice.devicePath, choice.port);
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

std::string DeviceSession::SeveralScannersProblem(const DeviceChoice& choice) {
  if (!choice.devicePath.empty() || !choice.port.empty()) return {};
  const std::vector<AttachedScanner> scanners = ListScanners(*platform_);
  if (scanners.size() < 2) return {};
  std::string text = std::to_string(scanners.size()) +
                     " scanners are attached; pick one with --port PORT:";
  for (const AttachedScanner& scanner : scanners)
    text += "\n  " + scanner.port + " " + ScannerModeName(scanner.productId);
  return text;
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
