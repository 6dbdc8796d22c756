#pragma once
// Calendar arithmetic for the scanner's clock and for the virtual scanner's
// idea of the computer's local time.
#include <cstdint>
#include <string>
#include <string_view>

#include "link/platform.h"

// A date and time as the scanner keeps it after a clock report.
struct ScannerClock {
  unsigned year = 0, month = 0, day = 0;
  unsigned hour = 0, minute = 0, second = 0;
  unsigned weekday = 0;  // 0 = Sunday
  bool operator==(const ScannerClock&) const = default;
};

bool IsValidDate(unsigned year, unsigned month, unsigned day);
bool IsValidTimeOfDay(unsigned hour, unsigned minute, unsigned second);
// 0 = Sunday ... 6 = Saturday; the date must be valid.
unsigned WeekdayOf(unsigned year, unsigned month, unsigned day);

// `base` moved on by `ms` milliseconds, day of the week recomputed.
hid::LocalTime AddMilliseconds(const hid::LocalTime& base, std::uint64_t ms);

// YYYY-MM-DDTHH:MM:SS, exactly; false for anything else or an impossible time.
bool ParseIsoLocalTime(std::string_view text, hid::LocalTime& time);
std::string FormatIsoLocalTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                               unsigned second);

// The computer's local time now, from the standard C library.
hid::LocalTime ComputerLocalTime();
