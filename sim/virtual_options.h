#pragma once
// How the virtual scanner starts and which faults it shows, from a
// comma-separated list such as "normal,latency=5,switch-ms=800,trace".
#include <array>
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
  bool realtime = false;                       // wait on the steady clock instead of the virtual one
  bool noReturn = false;                       // never comes back after the switch
  std::uint8_t queryStatus = DIRECT_READY;
  // Faults from the (N+1)th output report on.
  std::optional<std::uint32_t> muteAfter;     // no answer comes
  std::optional<std::uint32_t> stallAfter;    // the write stays pending
  std::optional<std::uint32_t> corruptAfter;  // read-block answers carry one changed byte
  std::optional<std::uint32_t> unplugAfter;   // the device is gone
  std::string flashFile;                      // loaded at start, saved back (a folder with count)
  unsigned count = 1;                         // scanners on the bus
  bool countGiven = false;                    // count= was given: flash= names a folder
  std::uint32_t plugMs = 0;                   // scanner k arrives (k-1) x plugMs after the start
  std::uint32_t sinceMs = 0;                  // the bus's age when the program starts
  std::optional<hid::LocalTime> clock;        // the local time Now() starts from
  // Now() moves on with the steady clock, whatever the waits do: the dialogs
  // show and send the time a user sees, while their waits stay virtual.
  bool wallClock = false;
  bool trace = false;
};

inline constexpr unsigned MAX_VIRTUAL_SCANNERS = 64;

// One option of the list: its name, the kind of value it takes (nullptr for
// a flag), what it does, and how it is applied (nullptr, or what is wrong
// with the value). The parser, the usage texts and the tests read this table.
struct VirtualOption {
  const char* name;
  const char* value;
  const char* effect;
  const char* (*apply)(std::string_view value, VirtualOptions& options);
};
inline constexpr std::size_t VIRTUAL_OPTION_COUNT = 16;
extern const std::array<VirtualOption, VIRTUAL_OPTION_COUNT> VIRTUAL_OPTIONS;

// Parses the list; on a fault returns false with `error` saying which item is
// wrong and why, and leaves `options` as it was.
bool ParseVirtualOptions(std::string_view text, VirtualOptions& options, std::string& error);

// The options `text` with `name=value` in place of any `name=` item in it,
// for a program started on the same bus (an item may be given once).
std::string WithVirtualItem(std::string_view text, std::string_view name, std::string_view value);
