// Runs inside the qemu guest: makes a scanner-like HID device through
// /dev/uhid, then finds and drives it through the hidraw platform, the way
// the link does, so that the platform meets a real kernel's HID stack.
//
//   uhid_probe [ROUND_TRIPS]
//
// The device answers each output report with a 64-byte input report that
// echoes it (ID 0xBA), and refuses GET_REPORT / SET_REPORT at once so that
// no caller waits for the kernel's own time-out. Prints a few lines and ends
// with "uhid_probe: PASS" or "uhid_probe: FAIL ..."; the exit code follows.
#include <fcntl.h>
#include <linux/hidraw.h>
#include <linux/input.h>  // BUS_USB
#include <linux/uhid.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/platform.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t SCANNER_VID = 0x0581;
constexpr std::uint16_t PID_NORMAL_MODE = 0x020C;
constexpr std::uint16_t PID_DIRECT_MODE = 0x0115;
constexpr std::uint8_t OUT_REPORT_ID = 0xBA;
// Counts the ID byte: one for the ID and 63 of data.
constexpr std::size_t REPORT_LENGTH = 64;
constexpr std::uint8_t KEYBOARD_REPORT_ID = 0x01;

// The scanner's vendor collection: 63 data bytes each way behind ID 0xBA.
Bytes VendorCollection(std::uint8_t usage) {
  // The usage is a parameter so that each probe can check that GetCaps gives back the value it put
  // in: 1 for the plain scanner, 2 for the combined one.
  return {0x06, 0x00, 0xFF, 0x09, usage, 0xA1, 0x01, 0x85, OUT_REPORT_ID, 0x09, 0x01, 0x15, 0x00, 0x26, 0xFF,
          0x00, 0x75, 0x08, 0x95, 0x3F, 0x81, 0x02, 0x09, 0x01, 0x95, 0x3F, 0x91, 0x02, 0xC0};
}

// A boot keyboard behind ID 1: 8 bytes in, 1 byte of LEDs out.
Bytes KeyboardCollection() {
  return {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, KEYBOARD_REPORT_ID, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,
          0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01,
          0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x95, 0x05, 0x75, 0x01, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03,
          0x91, 0x01, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x15, 0x00, 0x25, 0x65, 0x95, 0x06, 0x75, 0x08,
          0x81, 0x00, 0xC0};
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The device side, served on its own thread.
class UhidDevice {
 public:
  // The probes return early on a failed check, and this still takes the device off the bus and
  // ends the thread.
  ~UhidDevice() { Destroy(); }

  bool Create(const char* name, std::uint16_t product, const Bytes& descriptor, bool keyboardBeforeEcho) {
    // Set before the thread starts, which reads it without a lock.
    keyboardBeforeEcho_ = keyboardBeforeEcho;
    fd_ = open("/dev/uhid", O_RDWR | O_CLOEXEC);
    stop_ = eventfd(0, EFD_CLOEXEC);
    if (fd_ < 0 || stop_ < 0) return Fail("open /dev/uhid");
    // The event is a few kilobytes in size, hence the heap; make_unique also zeroes it, so fields
    // not set here go to the kernel as zero.
    auto ev = std::make_unique<uhid_event>();
    ev->type = UHID_CREATE2;
    std::snprintf(reinterpret_cast<char*>(ev->u.create2.name), sizeof ev->u.create2.name, "%s", name);
    ev->u.create2.rd_size = static_cast<std::uint16_t>(descriptor.size());
    ev->u.create2.bus = BUS_USB;
    ev->u.create2.vendor = SCANNER_VID;
    ev->u.create2.product = product;
    ev->u.create2.version = 0x0100;
    std::memcpy(ev->u.create2.rd_data, descriptor.data(), descriptor.size());
    if (!Send(*ev)) return Fail("UHID_CREATE2");
    server_ = std::thread([this] { Serve(); });
    return true;
  }

  // Takes the device off the bus, as an unplug does.
  void Destroy() {
    // fd_ is -1 after a first call, so the destructor does nothing after an explicit Destroy.
    if (fd_ < 0) return;
    auto ev = std::make_unique<uhid_event>();
    ev->type = UHID_DESTROY;
    Send(*ev);
    const std::uint64_t one = 1;
    if (write(stop_, &one, sizeof one) < 0) std::perror("eventfd");
    // Joined before the descriptors are closed, so that the thread never polls a closed or reused
    // number. It is not joinable when Create failed before starting it.
    if (server_.joinable()) server_.join();
    close(fd_);
    close(stop_);
    fd_ = stop_ = -1;
  }

  int outputs() const { return outputs_; }
  int keyboardReports() const { return keyboardReports_; }
  int refusedRequests() const { return refusedRequests_; }

 private:
  static bool Fail(const char* what) {
    std::printf("uhid_probe: %s: %s\n", what, std::strerror(errno));
    return false;
  }

  bool Send(const uhid_event& ev) { return write(fd_, &ev, sizeof ev) == static_cast<ssize_t>(sizeof ev); }

  void SendInput(const std::uint8_t* data, std::size_t size) {
    auto ev = std::make_unique<uhid_event>();
    ev->type = UHID_INPUT2;
    ev->u.input2.size = static_cast<std::uint16_t>(size);
    std::memcpy(ev->u.input2.data, data, size);
    Send(*ev);
  }

  void Serve() {
    auto ev = std::make_unique<uhid_event>();
    for (;;) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Looked at before the device, so that pending events do not hold up the stop.
      if (fds[1].revents) return;
      if (read(fd_, ev.get(), sizeof *ev) <= 0) return;
      switch (ev->type) {
        case UHID_OUTPUT: Echo(ev->u.output.data, ev->u.output.size); break;
        case UHID_GET_REPORT: {
          // Saved first: request and reply share one union, so the memset below wipes the ID by
          // which the kernel matches the answer.
          const std::uint32_t id = ev->u.get_report.id;
          std::memset(ev.get(), 0, sizeof *ev);
          ev->type = UHID_GET_REPORT_REPLY;
          ev->u.get_report_reply.id = id;
          ev->u.get_report_reply.err = EIO;
          Send(*ev);
          ++refusedRequests_;
          break;
        }
        case UHID_SET_REPORT: {
          const std::uint32_t id = ev->u.set_report.id;
          std::memset(ev.get(), 0, sizeof *ev);
          ev->type = UHID_SET_REPORT_REPLY;
          ev->u.set_report_reply.id = id;
          ev->u.set_report_reply.err = EIO;
          Send(*ev);
          ++refusedRequests_;
          break;
        }
        default: break;  // START, OPEN, CLOSE, STOP
      }
    }
  }

  // Always a full-length report with a declared ID: the kernel drops others.
  void Echo(const std::uint8_t* data, std::size_t size) {
    ++outputs_;
    if (keyboardBeforeEcho_) {
      // ID 1 and eight zero bytes, the full length of the keyboard's input report. It goes out
      // ahead of the echo, so a reader that does not skip it takes it for the answer.
      std::uint8_t keys[9] = {KEYBOARD_REPORT_ID};
      SendInput(keys, sizeof keys);
      // Counted before the echo is sent, so whoever has read the echo also finds this report in
      // the count.
      ++keyboardReports_;
    }
    std::uint8_t answer[REPORT_LENGTH] = {OUT_REPORT_ID};
    // data starts with the ID, so 64 bytes give 63 to copy behind the answer's own ID; after a
    // shorter report the rest of the answer stays zero.
    std::memcpy(answer + 1, data + 1, std::min(size, REPORT_LENGTH) - 1);
    SendInput(answer, sizeof answer);
  }

  int fd_ = -1, stop_ = -1;
  bool keyboardBeforeEcho_ = false;
  std::thread server_;
  // Atomic because the thread counts while the probe reads.
  std::atomic<int> outputs_{0}, keyboardReports_{0}, refusedRequests_{0};
};

struct Found {
  std::string path;
  hid::Caps caps;
  std::vector<std::string> productPaths;  // every interface of the product
};

// The link's search in short: vendor and product, then the usage filter
// (not a keyboard, not a mouse).
bool FindScanner(hid::Platform& platform, std::uint16_t product, Found& found) {
  // WaitForScanner calls this again and again with one Found, so paths from an earlier round must
  // go.
  found = {};
  const hid::InterfaceSet set = platform.OpenInterfaceSet();
  if (set == hid::NO_INTERFACE_SET) return false;
  std::string path;
  for (unsigned i = 0; platform.InterfacePath(set, i, path); ++i) {
    const hid::Handle h = platform.Open(path, hid::OpenMode::Query);
    if (h == hid::INVALID_HANDLE) continue;
    hid::Attributes a;
    hid::Caps caps;
    if (platform.GetAttributes(h, a) && a.vendorId == SCANNER_VID && a.productId == product &&
        platform.GetCaps(h, caps)) {
      found.productPaths.push_back(path);
      // Page and usage in one number: page 0x01 with usage 0x06 gives 0x0106, the keyboard, and
      // page 0xFF00 with usage 0x01 gives 0xFF0001. The shifted page takes up to 24 bits, which
      // the 32-bit type holds.
      const std::uint32_t key = (std::uint32_t{caps.usagePage} << 8) + caps.usage;
      // The first match is kept, but the loop goes on so that productPaths gets every interface.
      if (found.path.empty() && key != 0x0102 && key != 0x0106) {
        found.path = path;
        found.caps = caps;
      }
    }
    platform.Close(h);
  }
  platform.CloseInterfaceSet(set);
  return !found.path.empty();
}

bool WaitForScanner(hid::Platform& platform, std::uint16_t product, Found& found, double& waitedMs) {
  const auto start = Clock::now();
  // The device node may appear only some time after Create returns, so the search is repeated with
  // a short sleep between rounds, for about five seconds at most.
  while (Clock::now() - start < std::chrono::seconds(5)) {
    if (FindScanner(platform, product, found)) {
      waitedMs = Micros(Clock::now() - start) / 1000;
      return true;
    }
    platform.Sleep(1);
  }
  return false;
}

// Hands the result back so that checks can be chained with &&; the chain stops at the first
// failure, and just that one is printed.
bool Check(bool ok, const char* what) {
  if (!ok) std::printf("uhid_probe: FAIL %s\n", what);
  return ok;
}

// One write and the echo that answers it.
bool RoundTrip(hid::Platform& platform, hid::Handle h, hid::Event event, std::uint8_t seed) {
  std::uint8_t out[REPORT_LENGTH], in[REPORT_LENGTH] = {};
  out[0] = OUT_REPORT_ID;
  // The seed shifts the pattern, so an echo left over from the trip before does not match: seed 0
  // gives 1, 2, 3 and seed 1 gives 2, 3, 4. The cast wraps at 256, so patterns repeat after 256
  // trips.
  for (std::size_t i = 1; i < REPORT_LENGTH; ++i) out[i] = static_cast<std::uint8_t>(seed + i);
  // One event serves the write and then the read, so the write must be over before the read
  // starts.
  if (platform.Write(h, event, out, sizeof out, 4000) != hid::Transfer::Completed) return false;
  if (platform.Read(h, event, in, sizeof in, 1000) != hid::Transfer::Completed) return false;
  return std::memcmp(in, out, sizeof in) == 0;
}

// The plain scanner: one vendor collection on its own node.
bool ProbeScanner(hid::Platform& platform, int roundTrips) {
  UhidDevice device;
  if (!device.Create("bench scanner", PID_NORMAL_MODE, VendorCollection(0x01), false)) return false;
  Found found;
  double waitedMs = 0;
  if (!Check(WaitForScanner(platform, PID_NORMAL_MODE, found, waitedMs), "scanner not found")) return false;
  std::printf("uhid_probe: found %s after %.1f ms: page 0x%04X usage 0x%02X, in %u, out %u\n", found.path.c_str(),
              waitedMs, found.caps.usagePage, found.caps.usage, found.caps.inputReportByteLength,
              found.caps.outputReportByteLength);
  // A '#' suffix tells collections apart on a shared node; with a single collection the path is
  // the bare node, which the raw open further down relies on.
  bool ok = Check(found.path.find('#') == std::string::npos, "a one-collection node got a collection suffix") &&
            Check(found.caps.usagePage == 0xFF00 && found.caps.usage == 0x01, "usage") &&
            Check(found.caps.inputReportByteLength == REPORT_LENGTH &&
                      found.caps.outputReportByteLength == REPORT_LENGTH,
                  "report lengths");
  if (!ok) return false;

  const hid::Handle h = platform.Open(found.path, hid::OpenMode::Overlapped);
  if (!Check(h != hid::INVALID_HANDLE, "open for transfers")) return false;
  const hid::Event event = platform.CreateJobEvent();

  std::vector<double> times;
  for (int i = 0; i < roundTrips && ok; ++i) {
    const auto start = Clock::now();
    ok = Check(RoundTrip(platform, h, event, static_cast<std::uint8_t>(i)), "echo round trip");
    times.push_back(Micros(Clock::now() - start));
  }
  if (ok) {
    std::sort(times.begin(), times.end());
    // roundTrips is at least 1, so times is not empty here. For 200 trips the sorted indexes are
    // 100 and 198; for one trip both are 0.
    std::printf("uhid_probe: %d round trips: median %.0f us, p99 %.0f us, max %.0f us\n", roundTrips,
                times[times.size() / 2], times[times.size() * 99 / 100], times.back());
  }

  std::uint8_t in[REPORT_LENGTH] = {};
  auto start = Clock::now();
  // Every echo has been read, so nothing is waiting and the read must run its 50 ms; a report left
  // over would complete it.
  ok = ok && Check(platform.Read(h, event, in, sizeof in, 50) == hid::Transfer::TimedOut, "idle read timed out");
  const double idleMs = Micros(Clock::now() - start) / 1000;

  // GET_REPORT / SET_REPORT reach the device and come back refused.
  const int raw = open(found.path.c_str(), O_RDWR | O_CLOEXEC);
  std::uint8_t feature[REPORT_LENGTH] = {OUT_REPORT_ID};
  start = Clock::now();
  const int got = ioctl(raw, HIDIOCGFEATURE(sizeof feature), feature);
  const int set = ioctl(raw, HIDIOCSFEATURE(sizeof feature), feature);
  const double requestMs = Micros(Clock::now() - start) / 1000;
  close(raw);
  ok = ok && Check(got < 0 && set < 0 && device.refusedRequests() == 2, "feature requests refused by the device");
  std::printf("uhid_probe: idle read timed out after %.1f ms; two refused feature requests took %.1f ms\n", idleMs,
              requestMs);

  // The platform's handle stays open across the unplug, as it would in a program whose scanner is
  // pulled out during a job.
  device.Destroy();
  std::uint8_t out[REPORT_LENGTH] = {OUT_REPORT_ID};
  start = Clock::now();
  const hid::Transfer write = platform.Write(h, event, out, sizeof out, 4000);
  // Taken before the read, which may set an error text of its own.
  const std::string writeError = platform.LastErrorText();
  const hid::Transfer read = platform.Read(h, event, in, sizeof in, 1000);
  const std::string readError = platform.LastErrorText();
  const double unpluggedMs = Micros(Clock::now() - start) / 1000;
  std::printf("uhid_probe: unplugged: write %s (%s), read %s (%s), %.1f ms\n",
              write == hid::Transfer::Failed ? "failed" : "did not fail", writeError.c_str(),
              read == hid::Transfer::Failed ? "failed" : "did not fail", readError.c_str(), unpluggedMs);
  // TimedOut would not do: a lost device has to be told from a slow one.
  ok = ok && Check(write == hid::Transfer::Failed && read == hid::Transfer::Failed, "transfers after unplug fail");
  platform.CloseEvent(event);
  platform.Close(h);
  return ok;
}

// Keyboard and vendor collection in one descriptor, so on one node: the
// search must see both, and the vendor handle must skip keyboard reports.
bool ProbeCombined(hid::Platform& platform) {
  UhidDevice device;
  // The keyboard comes first, so a search that took the product's first interface without the
  // usage filter would pick the wrong one.
  Bytes descriptor = KeyboardCollection();
  const Bytes vendor = VendorCollection(0x02);
  descriptor.insert(descriptor.end(), vendor.begin(), vendor.end());
  if (!device.Create("bench combined", PID_DIRECT_MODE, descriptor, true)) return false;
  Found found;
  double waitedMs = 0;
  if (!Check(WaitForScanner(platform, PID_DIRECT_MODE, found, waitedMs), "combined device not found")) return false;
  std::printf("uhid_probe: combined device: %zu interfaces, accepted %s (page 0x%04X usage 0x%02X)\n",
              found.productPaths.size(), found.path.c_str(), found.caps.usagePage, found.caps.usage);
  // The count is checked first, since the next line reads productPaths[1].
  bool ok = Check(found.productPaths.size() == 2, "one interface per collection") &&
            Check(found.path == found.productPaths[1], "the vendor collection, not the keyboard before it") &&
            Check(found.caps.usagePage == 0xFF00 && found.caps.usage == 0x02, "vendor usage");
  if (!ok) return false;
  const hid::Handle h = platform.Open(found.path, hid::OpenMode::Overlapped);
  if (!Check(h != hid::INVALID_HANDLE, "open combined")) return false;
  const hid::Event event = platform.CreateJobEvent();
  for (int i = 0; i < 10 && ok; ++i)
    ok = Check(RoundTrip(platform, h, event, static_cast<std::uint8_t>(i)), "echo behind keyboard reports");
  // One went out ahead of each of the ten echoes, so the round trips did have keyboard reports to
  // skip.
  ok = ok && Check(device.keyboardReports() == 10, "keyboard reports were sent");
  platform.CloseEvent(event);
  platform.Close(h);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Line buffering sends each line out as it ends, also when stdout is a pipe, so the lines before
  // a crash are kept.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  // atoi gives 0 for text that is no number; max turns that and negative counts into 1, as the
  // statistics need at least one time.
  const int roundTrips = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const std::unique_ptr<hid::Platform> platform = hid::MakeNativePlatform("");
  if (!platform) {
    std::printf("uhid_probe: FAIL no native platform in this build\n");
    return 1;
  }
  // The second probe runs only when the first has passed.
  const bool ok = ProbeScanner(*platform, roundTrips) && ProbeCombined(*platform);
  std::printf("uhid_probe: %s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
