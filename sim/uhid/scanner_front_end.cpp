/*
 * Turns output reports into timed bus steps: TakeOutput runs each one through the model and queues
 * the answer, and TakeDue plays out what has fallen due. Pending work sits in the answer queue,
 * one departure time and one return time, and NextDueMs picks the earliest. A departure discards
 * unsent answers and is what schedules a return. Nothing here reads a clock, so the caller
 * supplies the time.
 */
#include "sim/uhid/scanner_front_end.h"

#include "sim/civil_time.h"
#include "sim/uhid/uhid_descriptor.h"

namespace {

// The limit is the number of reports that pass first: with 3, report 4 is the first to give true.
// An unset limit gives false.
bool After(const std::optional<std::uint32_t>& limit, std::uint32_t report) { return limit && report > *limit; }

}  // namespace

const char* FrontEndRefusal(std::string_view option) {
  if (option == "stall-after") return "the kernel takes every write at once, so a write cannot stall here";
  if (option == "count" || option == "plug-ms" || option == "since")
    return "one device is one scanner here: start one program per scanner, each with its own --port=N";
  return nullptr;
}

bool CheckFrontEndOptions(const VirtualOptions& options, std::string& error) {
  // Only the first match in this order is reported. Each name needs a reason in FrontEndRefusal,
  // because a null result cannot be appended to a string.
  const char* given = options.stallAfter   ? "stall-after"
                      : options.countGiven ? "count"
                      : options.plugMs     ? "plug-ms"
                      : options.sinceMs    ? "since"
                                           : nullptr;
  if (!given) return true;
  error = std::string(given) + ": " + FrontEndRefusal(given);
  return false;
}

ScannerFrontEnd::ScannerFrontEnd(const VirtualOptions& options)
    : options_(options), model_(options.start, options.queryStatus) {}

void ScannerFrontEnd::LeaveAt(std::uint64_t ms, bool comesBack) {
  departAtMs_ = ms;
  returnsAfterDeparture_ = comesBack;
}

void ScannerFrontEnd::TakeOutput(const std::uint8_t* data, std::size_t size, std::uint64_t nowMs) {
  // The keyboard collection's LED report, which the kernel's input layer
  // sends on its own; it is not for the scanner's command channel.
  if (size >= 1 && data[0] == KEYBOARD_REPORT_ID) {
    ++keyboardOutputs_;
    return;
  }
  // A report behind "%%SpecCodeFC" finds the scanner already leaving: it goes at once.
  if (departAtMs_ || model_.Switch() == SwitchState::Leaving) {
    // A planned departure only moves earlier: one set for 150 happens at 120 if a report comes
    // then, and that report gets no answer.
    if (!departAtMs_) LeaveAt(nowMs, true);
    else if (*departAtMs_ > nowMs) departAtMs_ = nowMs;
    return;
  }
  const std::uint32_t report = ++scannerReports_;
  if (After(options_.unplugAfter, report)) {
    answers_.clear();
    returnAtMs_.reset();
    LeaveAt(nowMs, false);
    return;
  }
  std::optional<Report> answer = model_.HandleOutputReport(data, size);
  const bool leaves = model_.Switch() == SwitchState::Leaving;
  if (!answer || After(options_.muteAfter, report)) {
    if (leaves) LeaveAt(nowMs, true);  // no answer to wait for: it goes at once
    return;
  }
  // Byte 3 holds the data length n and data starts at byte 4, so with n = 60 the flipped byte is
  // index 63.
  if (After(options_.corruptAfter, report) && (*answer)[1] == CMD_READ_BLOCK && (*answer)[2] == ANSWER_OK &&
      (*answer)[3] > 0)
    (*answer)[3 + (*answer)[3]] ^= 0x01;  // the block's last data byte
  std::uint64_t due = nowMs + options_.latencyMs;
  if ((*answer)[1] == CMD_ERASE_SECTOR) due += options_.eraseMs;
  // Keeps the queue in time order, so its front is the earliest. With latency 2 and erase time 40,
  // an erase at 100 is due at 142, and a read at 105 is held from 107 to 142.
  if (!answers_.empty() && answers_.back().dueMs > due) due = answers_.back().dueMs;
  answers_.push_back({*answer, due, leaves});
}

std::optional<std::uint64_t> ScannerFrontEnd::NextDueMs() const {
  std::optional<std::uint64_t> next;
  const auto consider = [&next](std::optional<std::uint64_t> ms) {
    if (ms && (!next || *ms < *next)) next = ms;
  };
  if (!answers_.empty()) consider(answers_.front().dueMs);
  consider(departAtMs_);
  consider(returnAtMs_);
  return next;
}

std::vector<BusStep> ScannerFrontEnd::TakeDue(std::uint64_t nowMs) {
  std::vector<BusStep> steps;
  // The next time is worked out afresh each round, because a step can schedule another that is
  // already due. Follow-up times build on the step's own time, so a late call does not shift them.
  // On a tie an answer goes before a departure.
  for (std::optional<std::uint64_t> next = NextDueMs(); next && *next <= nowMs; next = NextDueMs()) {
    const std::uint64_t at = *next;
    if (!answers_.empty() && answers_.front().dueMs == at) {
      const PendingAnswer answer = answers_.front();
      answers_.pop_front();
      BusStep step;
      step.report = answer.report;
      steps.push_back(step);
      if (answer.leavesBus) LeaveAt(at + DEPARTURE_DELAY_MS, true);
    } else if (departAtMs_ == at) {
      departAtMs_.reset();
      answers_.clear();
      if (returnsAfterDeparture_) {
        model_.LeaveBus();
        if (!options_.noReturn) returnAtMs_ = at + options_.switchMs;
      } else {
        model_.SetIdentity(Identity::Absent);  // unplugged for good
      }
      steps.push_back({BusStep::Kind::Leave, {}, 0});
    } else {
      returnAtMs_.reset();
      // The model has to return first, since ProductOnBus reads its current identity.
      model_.ReturnFromSwitch();
      steps.push_back({BusStep::Kind::Arrive, {}, ProductOnBus()});
    }
  }
  return steps;
}

std::string ScannerFrontEnd::ClockLine() const {
  const std::optional<ScannerClock>& c = model_.GivenClock();
  if (!c) return "[virtual] clock=none";
  return "[virtual] clock=" + FormatIsoLocalTime(c->year, c->month, c->day, c->hour, c->minute, c->second) +
         " weekday=" + std::to_string(c->weekday);
}

std::string ScannerFrontEnd::ErrorCountLine() const {
  return "[virtual] protocol-errors=" + std::to_string(model_.ProtocolErrors().size());
}
