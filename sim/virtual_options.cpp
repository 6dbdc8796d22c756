#include "sim/virtual_options.h"

#include <charconv>
#include <limits>

namespace {

bool ParseIdentity(std::string_view word, Identity& identity) {
  for (Identity candidate :
       {Identity::Normal, Identity::Loading, Identity::Direct, Identity::Absent})
    if (word == IdentityName(candidate)) {
      identity = candidate;
      return true;
    }
  return false;
}

bool ParseNumber(std::string_view text, std::uint64_t limit, std::uint64_t& value) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value);
  return result == std::errc() && end == text.data() + text.size() && value <= limit;
}

constexpr std::uint64_t MAX_U32 = std::numeric_limits<std::uint32_t>::max();

// One `name=value` or flag item; false with `error` when it is not understood.
bool ApplyItem(std::string_view item, VirtualOptions& o, std::string& error) {
  const std::size_t equals = item.find('=');
  const std::string_view name = item.substr(0, equals);
  const bool hasValue = equals != std::string_view::npos;
  const std::string_view value = hasValue ? item.substr(equals + 1) : std::string_view();
  const std::string quoted = "\"" + std::string(item) + "\"";

  struct Flag {
    const char* name;
    bool VirtualOptions::*field;
  };
  for (const Flag& flag :
       {Flag{"realtime", &VirtualOptions::realtime}, Flag{"no-return", &VirtualOptions::noReturn},
        Flag{"trace", &VirtualOptions::trace}}) {
    if (name != flag.name) continue;
    if (hasValue) {
      error = "option " + quoted + ": " + flag.name + " takes no value";
      return false;
    }
    o.*flag.field = true;
    return true;
  }

  Identity ignored;
  if (ParseIdentity(item, ignored)) {
    error = "option " + quoted + ": the identity must come first";
    return false;
  }
  if (!hasValue) {
    error = "unknown option " + quoted;
    return false;
  }

  struct Milliseconds {
    const char* name;
    std::uint32_t VirtualOptions::*field;
  };
  for (const Milliseconds& ms : {Milliseconds{"latency", &VirtualOptions::latencyMs},
                                 Milliseconds{"erase-ms", &VirtualOptions::eraseMs},
                                 Milliseconds{"switch-ms", &VirtualOptions::switchMs}}) {
    if (name != ms.name) continue;
    std::uint64_t number;
    if (!ParseNumber(value, MAX_U32, number)) {
      error = "option " + quoted + ": expected milliseconds, a whole number";
      return false;
    }
    o.*ms.field = static_cast<std::uint32_t>(number);
    return true;
  }

  using Count = std::optional<std::uint32_t> VirtualOptions::*;
  struct After {
    const char* name;
    Count field;
  };
  for (const After& after : {After{"mute-after", &VirtualOptions::muteAfter},
                             After{"stall-after", &VirtualOptions::stallAfter},
                             After{"corrupt-after", &VirtualOptions::corruptAfter},
                             After{"unplug-after", &VirtualOptions::unplugAfter}}) {
    if (name != after.name) continue;
    std::uint64_t number;
    if (!ParseNumber(value, MAX_U32, number)) {
      error = "option " + quoted + ": expected a count of reports, a whole number";
      return false;
    }
    o.*after.field = static_cast<std::uint32_t>(number);
    return true;
  }

  if (name == "query") {
    std::uint64_t number;
    if (!ParseNumber(value, 0xFF, number)) {
      error = "option " + quoted + ": expected a status byte, 0 to 255";
      return false;
    }
    o.queryStatus = static_cast<std::uint8_t>(number);
    return true;
  }
  if (name == "flash") {
    if (value.empty()) {
      error = "option " + quoted + ": expected a file name";
      return false;
    }
    o.flashFile = std::string(value);
    return true;
  }
  if (name == "clock") {
    hid::LocalTime time;
    if (!ParseIsoLocalTime(value, time)) {
      error = "option " + quoted + ": expected a local time YYYY-MM-DDTHH:MM:SS";
      return false;
    }
    o.clock = time;
    return true;
  }
  error = "unknown option " + quoted;
  return false;
}

}  // namespace

bool ParseVirtualOptions(std::string_view text, VirtualOptions& options, std::string& error) {
  VirtualOptions parsed;
  bool first = true;
  while (!text.empty() || !first) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    if (item.empty()) {
      error = "empty item in the virtual scanner's options";
      return false;
    }
    if (!(first && ParseIdentity(item, parsed.start)) && !ApplyItem(item, parsed, error))
      return false;
    first = false;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  options = parsed;
  return true;
}
