#pragma once
// How the virtual scanner starts and which faults it shows, from a
// comma-separated list such as "normal,latency=5,switch-ms=800,trace".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/platform.h"
#include "sim/scanner_model.h"

inline constexpr std::uint32_t DEFAULT_SWITCH_MS = 500;

struct VirtualOptions {
  Identity start = Identity::Normal;
  std::uint32_t latencyMs = 0;                 // each answer comes this long after its report
  std::uint32_t eraseMs = 0;                   // an erase's answer comes this much later still
  std::uint32_t switchMs = DEFAULT_SWITCH_MS;  // time off the bus while switching
  bool realtime = false;  // wait on the steady clock instead of the virtual one
  bool noReturn = false;  // never comes back after the switch
  std::uint8_t queryStatus = DIRECT_READY;
  // Faults from the (N+1)th output report on.
  std::optional<std::uint32_t> muteAfter;     // no answer comes
  std::optional<std::uint32_t> stallAfter;    // the write stays pending
  std::optional<std::uint32_t> corruptAfter;  // read-block answers carry one changed byte
  std::optional<std::uint32_t> unplugAfter;   // the device is gone
  std::string flashFile;                      // loaded at start, saved back
  std::optional<hid::LocalTime> clock;        // the local time Now() starts from
  bool trace = false;
};

// Parses the list; on a fault returns false with `error` saying which item is
// wrong and why, and leaves `options` as it was.
bool ParseVirtualOptions(std::string_view text, VirtualOptions& options, std::string& error);
