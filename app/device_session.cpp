/*
 * Turns parsed options into a DeviceChoice and opens the platform it asks for, virtual or native,
 * with a filter over it when a path or port is given. Open must succeed before the platform is
 * used. SaveFlash and Close share saveError_, so a failed save is neither tried nor reported a
 * second time by Close.
 */
#include "app/device_session.h"

#include "files/whole_file.h"
#include "format/shown_text.h"
#include "link/filtered_platform.h"
#include "sim/virtual_scanner.h"

std::string FilesInConflict(const std::vector<FileRole>& files) {
  // Each file is compared with those before it. A pair matters only if at least one side is
  // written; two files that are only read may be the same.
  for (std::size_t j = 1; j < files.size(); ++j)
    for (std::size_t i = 0; i < j; ++i) {
      const FileRole& a = files[i];
      const FileRole& b = files[j];
      if ((!a.written && !b.written) || a.path.empty() || b.path.empty() || !files::SameTarget(a.path, b.path))
        continue;
      // When both are written, the later one is named as the writer.
      const FileRole& writer = b.written ? b : a;
      const FileRole& other = b.written ? a : b;
      return "the " + writer.what + " " + writer.path + " would overwrite the " + other.what + " " + other.path;
    }
  return {};
}

std::vector<FileRole> FlashFilesOf(const DeviceChoice& choice) {
  const VirtualOptions& options = choice.virtualOptions;
  if (!choice.useVirtual || options.flashFile.empty()) return {};
  // With a count, flashFile serves as a directory: `d` with count 2 gives `d/v1.bin` and
  // `d/v2.bin`.
  if (!options.countGiven) return {{"flash file", options.flashFile, true}};
  std::vector<FileRole> flashes;
  for (unsigned k = 1; k <= options.count; ++k)
    flashes.push_back({"flash file", options.flashFile + "/v" + std::to_string(k) + ".bin", true});
  return flashes;
}

bool DeviceChoiceFrom(const ParsedOptions& parsed, DeviceChoice& choice, std::string& error) {
  choice = DeviceChoice{};
  if (parsed.Has("--virtual") && parsed.Has("--device")) {
    error = "--virtual and --device exclude each other";
    return false;
  }
  if (parsed.Has("--virtual")) {
    choice.useVirtual = true;
    if (!ParseVirtualOptions(parsed.ValueOf("--virtual"), choice.virtualOptions, error)) {
      error = "--virtual: " + error;
      return false;
    }
  }
  choice.virtualText = parsed.ValueOf("--virtual");
  choice.devicePath = parsed.ValueOf("--device");
  choice.port = parsed.ValueOf("--port");
  choice.trace = parsed.Has("--trace");
  // Empty means not given here, since ParseOptions refuses an empty value for either option.
  if (!choice.port.empty() && !choice.devicePath.empty()) {
    error = "--port and --device exclude each other";
    return false;
  }
  return true;
}

bool TakeDeviceOptions(std::vector<std::string>& args, DeviceChoice& choice, std::string& error) {
  ParsedOptions parsed;
  // Unknown options are accepted and come back in `args` among the operands, for the caller to
  // judge. On failure `args` is left as it was.
  if (!ParseOptions(args, DEVICE_OPTION_DEFS, parsed, error, true) || !DeviceChoiceFrom(parsed, choice, error))
    return false;
  args = std::move(parsed.operands);
  // Both go in at the front, help last, so `--help` precedes `--version` when both were asked for.
  if (parsed.version) args.insert(args.begin(), "--version");
  if (parsed.help) args.insert(args.begin(), "--help");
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
    // Taken before the move below empties `scanner`; platform_ then owns the object, so virtual_
    // must not be deleted. A startup error returns earlier and leaves virtual_ null.
    virtual_ = scanner.get();
    savesFlash_ = !options.flashFile.empty();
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
  if (choice.trace) linkTrace_ = [this](const std::string& line) { lines_(line); };
  return true;
}

bool DeviceSession::SaveFlash(std::string& error) {
  // Nothing to save counts as success with an empty reason. After a failed save the same reason is
  // returned without another try.
  if (!virtual_ || !savesFlash_ || !saveError_.empty()) {
    error = saveError_;
    return saveError_.empty();
  }
  if (virtual_->SaveFlash(&saveError_)) return true;
  error = saveError_;
  return false;
}

bool DeviceSession::Close(bool withClockLine, std::string* error) {
  if (closed_) return true;
  // Set before the work, so the destructor's call after an explicit Close does nothing and the
  // summary appears once.
  closed_ = true;
  // Also the way out for a session that was never opened or whose Open failed, where lines_ may be
  // empty and must not be called.
  if (!virtual_) return true;
  std::string problem;
  // A save that failed already was told with the job's outcome.
  const bool saved = !saveError_.empty() || !savesFlash_ || virtual_->SaveFlash(&problem);
  if (withClockLine) lines_(virtual_->ClockLine());
  lines_(virtual_->SummaryLine());
  if (!saved) {
    if (error) *error = problem;
    else lines_("[virtual] " + problem);
  }
  return saved;
}

std::string DeviceSession::SeveralScannersProblem(const DeviceChoice& choice) {
  if (!choice.devicePath.empty() || !choice.port.empty()) return {};
  // Lists platform_ rather than the filter, so Open must have succeeded.
  const std::vector<AttachedScanner> scanners = ListScanners(*platform_);
  if (scanners.size() < 2) return {};
  std::string text = std::to_string(scanners.size()) + " scanners are attached; pick one with --port PORT:";
  for (const AttachedScanner& scanner : scanners)
    text += "\n  " + scanner.port + " " + ScannerModeName(scanner.productId);
  return text;
}

// A run that leaves without Close still saves its flash and writes its summary, so whatever the
// sink writes to must outlive the session.
DeviceSession::~DeviceSession() { Close(false); }

DeviceSession::LineSink LinesTo(std::FILE* out) {
  // The sink holds only the pointer: `out` must stay open as long as the sink is used.
  return [out](std::string_view text) {
    std::fprintf(out, "%s\n", ShownText(text).c_str());
    std::fflush(out);
  };
}
