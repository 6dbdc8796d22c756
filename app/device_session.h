#pragma once
// The device options that every command shares, and the platform they pick:
//   --virtual[=OPTIONS]  the virtual scanner (OPTIONS as the scanner takes them)
//   --device PATH        only the HID interface at PATH (native platform)
//   --port PORT          only the scanner on PORT, followed through its switch
//   --trace              every report both ways, as the link sends and takes it
// Without either the build's native HID stack is used.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/scanner_list.h"
#include "link/platform.h"
#include "sim/virtual_options.h"

class VirtualScanner;

struct DeviceChoice {
  bool useVirtual = false;
  VirtualOptions virtualOptions;  // parsed and checked by TakeDeviceOptions
  std::string virtualText;        // the OPTIONS as given, for a program started on the same bus
  std::string devicePath;
  std::string port;
  bool trace = false;
};

// The files a command reads and writes, each with what it is ("list",
// "image", "flash file"), in the order the command takes them.
struct FileRole {
  std::string what;
  std::string path;
  bool written = false;
};

// The usage problem when one file would be written over another one the
// command reads or writes ("the image X would overwrite the list Y"), also
// where they are named differently or through a link, or where neither
// exists yet; empty when they are all apart. Empty paths are left out.
std::string FilesInConflict(const std::vector<FileRole>& files);

// The flash files the virtual scanner of `choice` loads and saves: flash=FILE,
// or one per port with count; none for a real scanner.
std::vector<FileRole> FlashFilesOf(const DeviceChoice& choice);

// The device options, declared once: what ParseOptions takes, and what the
// command-line tools' usage, man pages and completions show of them.
inline constexpr OptionDef DEVICE_OPTION_DEFS[] = {
    {"--virtual", OptionKind::OptionalValue, {}, "OPTIONS", "the virtual scanner, started as OPTIONS say (below)"},
    {"--device", OptionKind::Value, {}, "PATH", "only the HID interface at PATH, as `quenlar-cli devices` lists it"},
    {"--port",
     OptionKind::Value,
     {},
     "PORT",
     "only the scanner on PORT, as `quenlar-cli devices` lists it, followed through its switch"},
    {"--trace", OptionKind::Flag, {}, {}, "print every report both ways in hex, as the link sends and takes it"},
};

// The choice that parsed device options make; false with a reason when they
// are malformed or contradict each other.
bool DeviceChoiceFrom(const ParsedOptions& parsed, DeviceChoice& choice, std::string& error);

// Takes the device options out of `args`, leaving the operands (and "--help"
// or "--version" first when it was asked for). Returns false with a reason when an option
// is malformed, unknown or given twice.
bool TakeDeviceOptions(std::vector<std::string>& args, DeviceChoice& choice, std::string& error);

class DeviceSession {
 public:
  // Where the virtual scanner's own lines go: its trace, clock and summary.
  using LineSink = std::function<void(std::string_view)>;

  DeviceSession() = default;
  ~DeviceSession();
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;

  // Makes the platform the jobs' links are made on. Returns false with a
  // reason (bad options, no native HID support in this build).
  bool Open(const DeviceChoice& choice, LineSink lines, std::string& error);
  // At the end of a run: the virtual scanner's flash saved (when it changed)
  // and its summary lines. False when the save failed: the reason goes to
  // `error`, or without one as a line of its own.
  bool Close(bool withClockLine, std::string* error = nullptr);
  // The virtual scanner's flash saved now (when it changed), before a job
  // tells its outcome; false with the reason. Close does not try again.
  bool SaveFlash(std::string& error);

  VirtualScanner* Virtual() { return virtual_; }
  // What the jobs' links are made on: the bus as --port or --device filter it.
  hid::Platform& Platform() { return filter_ ? *filter_ : *platform_; }
  // The trace sink of --trace for a job's link (ScannerLink::SetTrace), or
  // none without it.
  std::function<void(const std::string&)> LinkTrace() const { return linkTrace_; }
  // The whole bus, whatever --port or --device pick out of it.
  hid::Platform& Bus() { return *platform_; }

  // With no --port or --device and two or more scanners attached, a job
  // must not pick one: the usage error that lists them, or empty.
  std::string SeveralScannersProblem(const DeviceChoice& choice);

 private:
  std::unique_ptr<hid::Platform> platform_;
  std::unique_ptr<hid::Platform> filter_;
  VirtualScanner* virtual_ = nullptr;
  LineSink lines_;
  std::function<void(const std::string&)> linkTrace_;
  bool closed_ = false;
  bool savesFlash_ = false;
  std::string saveError_;  // of a SaveFlash that failed
};

// A sink that writes each line to `out` and flushes it.
DeviceSession::LineSink LinesTo(std::FILE* out);
