#pragma once
// The scanner model on a kernel's HID bus, without the bus itself: it takes
// each output report that the kernel hands over, with the time it came, and
// says what the device does on the bus and when (send an input report, leave
// the bus, come back under another product). The program around it carries
// those steps to /dev/uhid; tests drive it with any times they like.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "sim/scanner_model.h"
#include "sim/virtual_options.h"

// How long the scanner stays on the bus after its answer to "%%SpecCodeFC"
// has gone out: long enough for the host to fetch it from the kernel.
inline constexpr std::uint32_t DEPARTURE_DELAY_MS = 50;

// The options of the virtual scanner's table that a device behind a kernel
// cannot show: the kernel takes every write at once, so a write never
// stalls, and one device is one scanner (several are several programs, each
// on its own --port). nullptr for an option it takes, else why not.
const char* FrontEndRefusal(std::string_view option);
// Refuses the options that FrontEndRefusal names, when they are given.
bool CheckFrontEndOptions(const VirtualOptions& options, std::string& error);

struct BusStep {
  enum class Kind {
    Input,   // send `report` (64 bytes, ID first) as an input report
    Leave,   // drop off the bus
    Arrive,  // come onto the bus under `productId`
  };
  Kind kind = Kind::Input;
  Report report{};
  std::uint16_t productId = 0;
};

class ScannerFrontEnd {
 public:
  explicit ScannerFrontEnd(const VirtualOptions& options);

  // The product it is on the bus under, or 0 when it is off the bus.
  std::uint16_t ProductOnBus() const { return ProductIdOf(model_.CurrentIdentity()); }

  // One output report from the kernel, ID first, taken at `nowMs`.
  void TakeOutput(const std::uint8_t* data, std::size_t size, std::uint64_t nowMs);
  // Everything that has fallen due by `nowMs`, in the order it happens.
  std::vector<BusStep> TakeDue(std::uint64_t nowMs);
  // When the next step falls due, if any is waiting.
  std::optional<std::uint64_t> NextDueMs() const;

  ScannerModel& Model() { return model_; }
  const ScannerModel& Model() const { return model_; }
  unsigned KeyboardOutputs() const { return keyboardOutputs_; }

  // [virtual] clock=YYYY-MM-DDTHH:MM:SS weekday=N, or clock=none.
  std::string ClockLine() const;
  // [virtual] protocol-errors=N
  std::string ErrorCountLine() const;

 private:
  struct PendingAnswer {
    Report report;
    std::uint64_t dueMs;
    bool leavesBus;  // the answer to "%%SpecCodeFC"
  };

  void LeaveAt(std::uint64_t ms, bool comesBack);

  const VirtualOptions options_;
  ScannerModel model_;
  std::uint32_t scannerReports_ = 0;  // output reports for the scanner, for the faults
  unsigned keyboardOutputs_ = 0;
  std::deque<PendingAnswer> answers_;
  std::optional<std::uint64_t> departAtMs_;
  bool returnsAfterDeparture_ = true;
  std::optional<std::uint64_t> returnAtMs_;
};
