// virtual-scanner-uhid: the virtual scanner's model as a real HID device of
// this machine's kernel, made through /dev/uhid, so that the programs reach
// it through the kernel's own hidraw nodes as they would reach the scanner.
//
//   virtual-scanner-uhid [--collections=keyboard-first|vendor-first] [--port=N] [OPTIONS]
//
// The scanner lists its keyboard collection first; vendor-first puts the
// command channel first, for a HID stack that shows a device only under its
// first top-level collection. --port=N hangs it on USB port N (1 unless
// given): its HID_PHYS is usb-0000:00:14.0-N/input0, as a real scanner's on
// that port, in normal mode as in loading mode, so several can share a bus.
// OPTIONS are those of --virtual that a device behind the kernel can show
// (the usage lists them from the same table). Every wait is a real one here,
// and the programs on the other side read this machine's own clock, so
// clock= has no effect.
//
// Prints "[uhid] on the bus as 0xPPPP" and "[uhid] off the bus" as the
// device comes and goes. On SIGTERM or SIGINT it takes the device off the
// bus, saves flash=FILE, prints "[virtual] clock=..." and
// "[virtual] protocol-errors=N" (each error itself on standard error) and
// ends. Exit status: 0 after a signal, 1 when it cannot start or save, 2
// wrong usage.
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "files/file_lock.h"
#include "format/report_trace.h"
#include "link/messages.h"
#include "sim/uhid/scanner_front_end.h"
#include "sim/uhid/uhid_descriptor.h"
#include "sim/uhid/uhid_device.h"
#include "sim/virtual_options.h"

namespace {

constexpr int EXIT_STOPPED = EXIT_DONE;

constexpr char DEVICE_NAME[] = "Virtual scanner";

// The usage, its options those of the virtual scanner's table that a device
// behind the kernel can show.
const std::string& Usage() {
  static const std::string text = [] {
    std::string usage =
        "usage: virtual-scanner-uhid [--collections=keyboard-first|vendor-first] [--port=N] [OPTIONS]\n"
        "OPTIONS, comma-separated: normal|loading|direct|absent, then";
    std::size_t column = usage.size() - usage.rfind('\n') - 1;
    for (const VirtualOption& option : VIRTUAL_OPTIONS) {
      if (FrontEndRefusal(option.name)) continue;
      const std::string item = std::string(" ") + option.name + (option.value ? std::string("=") + option.value : "");
      if (column + item.size() > 78) {
        usage += "\n ";
        column = 1;
      }
      usage += item;
      column += item.size();
    }
    return usage + "\nRuns until SIGTERM or SIGINT.\n";
  }();
  return text;
}

void PrintReport(const char* direction, const std::uint8_t* data, std::size_t size) {
  std::fprintf(stderr, "%s\n", TraceLine(direction, data, size).c_str());
}

// Milliseconds since start on the steady clock: the front end's time.
class Stopwatch {
 public:
  std::uint64_t NowMs() const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
  }

 private:
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// SIGTERM and SIGINT as a descriptor that the loop polls.
int SignalDescriptor() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) return -1;
  return signalfd(-1, &signals, SFD_CLOEXEC);
}

class FrontEndProgram {
 public:
  FrontEndProgram(const VirtualOptions& options, CollectionOrder order, std::string phys)
      : options_(options), order_(order), phys_(std::move(phys)), front_(options) {}

  bool Start(std::string& error) {
    // The flash file is this program's alone while it runs, as in --virtual.
    std::string reason;
    if (!options_.flashFile.empty() && !flashClaim_.Take(options_.flashFile, reason)) {
      error = "the flash file " + options_.flashFile + ": " + reason;
      return false;
    }
    if (!options_.flashFile.empty() && !front_.Model().Flash().LoadFile(options_.flashFile, error)) return false;
    signals_ = SignalDescriptor();
    if (signals_ < 0) {
      error = std::string("signalfd: ") + std::strerror(errno);
      return false;
    }
    return front_.ProductOnBus() == 0 || Arrive(front_.ProductOnBus(), error);
  }

  // Serves the kernel until a signal comes; false with a reason on a fault.
  bool Serve(std::string& error) {
    for (;;) {
      pollfd fds[2] = {{signals_, POLLIN, 0}, {device_.Fd(), POLLIN, 0}};  // fd -1 is skipped
      if (poll(fds, 2, PollTimeoutMs()) < 0) {
        if (errno == EINTR) continue;
        error = std::string("poll: ") + std::strerror(errno);
        return false;
      }
      if (fds[0].revents) return true;
      if (fds[1].revents && !device_.ReadEvent(
                                [this](const std::uint8_t* data, std::size_t size) {
                                  if (options_.trace) PrintReport(TRACE_OUT, data, size);
                                  front_.TakeOutput(data, size, clock_.NowMs());
                                },
                                error))
        return false;
      for (const BusStep& step : front_.TakeDue(clock_.NowMs()))
        if (!Carry(step, error)) return false;
    }
  }

  // Off the bus, flash saved, the summary printed.
  bool Stop() {
    device_.Destroy();
    bool ok = true;
    std::string error;
    if (!options_.flashFile.empty() && front_.Model().Flash().Changed() &&
        !front_.Model().Flash().SaveFile(options_.flashFile, error, &flashClaim_)) {
      std::fprintf(stderr, "virtual-scanner-uhid: %s\n", error.c_str());
      ok = false;
    }
    for (const std::string& problem : front_.Model().ProtocolErrors())
      std::fprintf(stderr, "[virtual] protocol error: %s\n", problem.c_str());
    std::printf("%s\n%s\n", front_.ClockLine().c_str(), front_.ErrorCountLine().c_str());
    return ok;
  }

 private:
  int PollTimeoutMs() const {
    const std::optional<std::uint64_t> due = front_.NextDueMs();
    if (!due) return -1;
    const std::uint64_t now = clock_.NowMs();
    return *due <= now ? 0 : static_cast<int>(*due - now);
  }

  bool Arrive(std::uint16_t product, std::string& error) {
    if (!device_.Create(DEVICE_NAME, phys_, SCANNER_VID, product, ScannerReportDescriptor(order_), error)) return false;
    std::printf("[uhid] on the bus as 0x%04X\n", product);
    return true;
  }

  bool Carry(const BusStep& step, std::string& error) {
    switch (step.kind) {
      case BusStep::Kind::Input:
        if (options_.trace) PrintReport(TRACE_IN, step.report.data(), step.report.size());
        // A host that has gone away leaves nobody to read it: not the device's fault.
        if (!device_.SendInput(step.report.data(), step.report.size(), error))
          std::fprintf(stderr, "[uhid] %s\n", error.c_str());
        return true;
      case BusStep::Kind::Leave:
        device_.Destroy();
        std::printf("[uhid] off the bus\n");
        return true;
      case BusStep::Kind::Arrive: return Arrive(step.productId, error);
    }
    return true;
  }

  const VirtualOptions options_;
  const CollectionOrder order_;
  const std::string phys_;
  ScannerFrontEnd front_;
  UhidDevice device_;
  Stopwatch clock_;
  int signals_ = -1;
  files::FileLock flashClaim_;
};

int Run(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  constexpr std::string_view COLLECTIONS = "--collections=";
  CollectionOrder order = CollectionOrder::KeyboardFirst;
  int next = 1;
  if (argc > next && (std::strcmp(argv[next], "-h") == 0 || std::strcmp(argv[next], "--help") == 0)) {
    std::fputs(Usage().c_str(), argc == 2 ? stdout : stderr);
    return argc == 2 ? EXIT_STOPPED : EXIT_USAGE;
  }
  if (argc > next && std::string_view(argv[next]).starts_with(COLLECTIONS)) {
    if (!ParseCollectionOrder(std::string_view(argv[next]).substr(COLLECTIONS.size()), order)) {
      std::fprintf(stderr, "virtual-scanner-uhid: %s: keyboard-first or vendor-first\n%s", argv[next], Usage().c_str());
      return EXIT_USAGE;
    }
    ++next;
  }
  constexpr std::string_view PORT = "--port=";
  std::string port = "1";
  if (argc > next && std::string_view(argv[next]).starts_with(PORT)) {
    port = std::string(argv[next] + PORT.size());
    if (port.empty() || port.find_first_not_of("0123456789.") != std::string::npos) {
      std::fprintf(stderr, "virtual-scanner-uhid: %s: a USB port, such as 2 or 1.3\n%s", argv[next], Usage().c_str());
      return EXIT_USAGE;
    }
    ++next;
  }
  if (argc > next + 1) {
    std::fputs(Usage().c_str(), stderr);
    return EXIT_USAGE;
  }
  VirtualOptions options;
  std::string error;
  if (!ParseVirtualOptions(argc > next ? argv[next] : "", options, error) || !CheckFrontEndOptions(options, error)) {
    std::fprintf(stderr, "virtual-scanner-uhid: %s\n%s", error.c_str(), Usage().c_str());
    return EXIT_USAGE;
  }
  FrontEndProgram program(options, order, "usb-0000:00:14.0-" + port + "/input0");
  if (!program.Start(error)) {  // nothing to save: the flash file stays as it was
    std::fprintf(stderr, "virtual-scanner-uhid: %s\n", error.c_str());
    return EXIT_FAILED;
  }
  if (!program.Serve(error)) {
    std::fprintf(stderr, "virtual-scanner-uhid: %s\n", error.c_str());
    program.Stop();
    return EXIT_FAILED;
  }
  return program.Stop() ? EXIT_STOPPED : EXIT_FAILED;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
