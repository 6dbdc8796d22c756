/*
 * Turns the comma-separated option text into a VirtualOptions. ParseVirtualOptions cuts the text
 * at its commas, tries the first item as an identity and gives the others to ApplyItem, which
 * finds the item's row in VIRTUAL_OPTIONS and calls that row's apply function. An apply function
 * stores the value and returns null, or returns what it expected, which ApplyItem puts into the
 * error. WithVirtualItem works on the text alone and checks no values.
 */
#include "sim/virtual_options.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

namespace {

// Matches the whole word and leaves `identity` alone when nothing fits, so it also serves
// ApplyItem as a plain test.
bool ParseIdentity(std::string_view word, Identity& identity) {
  for (Identity candidate : {Identity::Normal, Identity::Loading, Identity::Direct, Identity::Absent})
    if (word == IdentityName(candidate)) {
      identity = candidate;
      return true;
    }
  return false;
}

// Takes decimal digits and nothing else: "5" passes; "", "+5" and "5ms" fail. A number too big for
// 64 bits fails in from_chars, one above `limit` in the last test. `value` may have been written
// by then, so use it only after true.
bool ParseNumber(std::string_view text, std::uint64_t limit, std::uint64_t& value) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value);
  return result == std::errc() && end == text.data() + text.size() && value <= limit;
}

constexpr std::uint64_t MAX_U32 = std::numeric_limits<std::uint32_t>::max();

// What each kind of value is, in an error.
constexpr char EXPECT_MS[] = "expected milliseconds, a whole number";
constexpr char EXPECT_COUNT[] = "expected a count of reports, a whole number";

// The field is a template argument, so that each row of the table can hold a plain function
// pointer with its target built in.
template <std::uint32_t VirtualOptions::*Field>
const char* Milliseconds(std::string_view value, VirtualOptions& o) {
  std::uint64_t number;
  if (!ParseNumber(value, MAX_U32, number)) return EXPECT_MS;
  o.*Field = static_cast<std::uint32_t>(number);
  return nullptr;
}

// The field is optional because 0 is a real setting: mute-after=0 silences the scanner from its
// first report, while an unset field never does.
template <std::optional<std::uint32_t> VirtualOptions::*Field>
const char* After(std::string_view value, VirtualOptions& o) {
  std::uint64_t number;
  if (!ParseNumber(value, MAX_U32, number)) return EXPECT_COUNT;
  o.*Field = static_cast<std::uint32_t>(number);
  return nullptr;
}

template <bool VirtualOptions::*Field>
const char* Flag(std::string_view, VirtualOptions& o) {
  o.*Field = true;
  return nullptr;
}

const char* Query(std::string_view value, VirtualOptions& o) {
  std::uint64_t number;
  if (!ParseNumber(value, 0xFF, number)) return "expected a status byte, 0 to 255";
  o.queryStatus = static_cast<std::uint8_t>(number);
  return nullptr;
}

// Zero is refused here, since ParseNumber checks only the upper limit. countGiven keeps count=1
// apart from no count at all: both mean one scanner, but only the first makes flash= a folder.
const char* Count(std::string_view value, VirtualOptions& o) {
  std::uint64_t number;
  // Static, because the caller gets a pointer into this text after the function has returned.
  static const std::string expected = "expected a number of scanners, 1 to " + std::to_string(MAX_VIRTUAL_SCANNERS);
  if (!ParseNumber(value, MAX_VIRTUAL_SCANNERS, number) || number == 0) return expected.c_str();
  o.count = static_cast<unsigned>(number);
  o.countGiven = true;
  return nullptr;
}

// The name may hold "=", as ApplyItem splits at the first one only, but no comma, which has
// already ended the item.
const char* Flash(std::string_view value, VirtualOptions& o) {
  if (value.empty()) return "expected a file name";
  o.flashFile = std::string(value);
  return nullptr;
}

const char* Clock(std::string_view value, VirtualOptions& o) {
  hid::LocalTime time;
  if (!ParseIsoLocalTime(value, time)) return "expected a local time YYYY-MM-DDTHH:MM:SS";
  o.clock = time;
  return nullptr;
}

// One `name=value` or flag item; false with `error` when it is not understood.
// `given` holds the names of the items with a value taken so far: one given
// twice is refused, as an option given twice is (a flag counts once).
bool ApplyItem(std::string_view item, VirtualOptions& o, std::vector<std::string_view>& given, std::string& error) {
  // "latency=5" gives the name "latency" and the value "5". Without "=" the name is the whole
  // item.
  const std::size_t equals = item.find('=');
  const std::string_view name = item.substr(0, equals);
  const bool hasValue = equals != std::string_view::npos;
  const std::string_view value = hasValue ? item.substr(equals + 1) : std::string_view();
  const std::string quoted = "\"" + std::string(item) + "\"";

  Identity ignored;
  // ParseVirtualOptions has already taken an identity in first place, so one that arrives here
  // stands later, as in "trace,loading".
  if (ParseIdentity(item, ignored)) {
    error = "option " + quoted + ": the identity must come first";
    return false;
  }
  for (const VirtualOption& option : VIRTUAL_OPTIONS) {
    if (name != option.name) continue;
    const bool isFlag = option.value == nullptr;
    if (isFlag && hasValue) {
      error = "option " + quoted + ": " + option.name + " takes no value";
      return false;
    }
    // A bare "latency" ends as an unknown option; "latency=" goes on and is refused by its apply
    // function for the empty value.
    if (!isFlag && !hasValue) break;
    if (!isFlag && std::find(given.begin(), given.end(), name) != given.end()) {
      error = "option " + quoted + ": " + option.name + " is given twice";
      return false;
    }
    // The views point into the caller's text, which outlives the parse.
    if (!isFlag) given.push_back(name);
    if (const char* problem = option.apply(value, o)) {
      error = "option " + quoted + ": " + problem;
      return false;
    }
    return true;
  }
  error = "unknown option " + quoted;
  return false;
}

}  // namespace

// The header fixes the number of rows, so change VIRTUAL_OPTION_COUNT with the table: one row too
// many does not compile, one too few leaves a row with a null name for ApplyItem to compare.
const std::array<VirtualOption, VIRTUAL_OPTION_COUNT> VIRTUAL_OPTIONS = {{
    {"latency", "MS", "each answer comes MS after its report", Milliseconds<&VirtualOptions::latencyMs>},
    {"erase-ms", "MS", "an erase's answer comes MS later still", Milliseconds<&VirtualOptions::eraseMs>},
    {"switch-ms", "MS", "time off the bus while switching into loading mode (500)",
     Milliseconds<&VirtualOptions::switchMs>},
    {"realtime", nullptr, "wait for real; otherwise all waits run on a virtual clock", Flag<&VirtualOptions::realtime>},
    {"no-return", nullptr, "never comes back after the switch", Flag<&VirtualOptions::noReturn>},
    {"query", "N", "the direct-mode status answer (1 = ready)", Query},
    {"mute-after", "N", "from the (N+1)th report on, no answer comes", After<&VirtualOptions::muteAfter>},
    {"stall-after", "N", "from the (N+1)th report on, the write stays pending", After<&VirtualOptions::stallAfter>},
    {"corrupt-after", "N", "from the (N+1)th report on, read-back data has one byte changed",
     After<&VirtualOptions::corruptAfter>},
    {"unplug-after", "N", "from the (N+1)th report on, the scanner is gone", After<&VirtualOptions::unplugAfter>},
    {"flash", "FILE",
     "the flash is loaded from FILE and saved back at exit; with count, FILE is a folder "
     "holding one flash per scanner, FILE/PORT.bin",
     Flash},
    {"count", "N", "N scanners on the bus, on ports v1 ... vN, each with its own faults and flash", Count},
    {"plug-ms", "MS", "with count, scanner k comes onto the bus (k-1) x MS after the start",
     Milliseconds<&VirtualOptions::plugMs>},
    {"since", "MS", "the bus has been up MS already when the program starts (as its other programs see it)",
     Milliseconds<&VirtualOptions::sinceMs>},
    {"clock", "YYYY-MM-DDTHH:MM:SS", "the local time the program sees", Clock},
    {"trace", nullptr, "every report both ways in hex: [out] BA 47 04 ..., [in] ...", Flag<&VirtualOptions::trace>},
}};

bool ParseVirtualOptions(std::string_view text, VirtualOptions& options, std::string& error) {
  VirtualOptions parsed;
  std::vector<std::string_view> given;
  bool first = true;
  // An empty text skips the loop and gives the defaults. After the first item the loop also runs
  // on an empty rest, so that the trailing comma in "trace," is reported as an empty item.
  while (!text.empty() || !first) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    if (item.empty()) {
      error = "empty item in the virtual scanner's options";
      return false;
    }
    if (!(first && ParseIdentity(item, parsed.start)) && !ApplyItem(item, parsed, given, error)) return false;
    first = false;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // Reached only when every item was good, so a failed parse leaves the caller's options
  // untouched.
  options = parsed;
  return true;
}

// The new item goes to the end, which keeps an identity in first place: "normal,count=3,trace"
// with count and 5 becomes "normal,trace,count=5".
std::string WithVirtualItem(std::string_view text, std::string_view name, std::string_view value) {
  std::string out;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // The "=" must follow the name directly, so an item whose name merely starts with `name` is
    // kept.
    if (!(item.size() > name.size() && item.substr(0, name.size()) == name && item[name.size()] == '='))
      out.append(out.empty() ? "" : ",").append(item);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out.append(out.empty() ? "" : ",").append(name).append("=").append(value);
}
