/*
 * Does calendar arithmetic with the date types of std::chrono, so month lengths, leap years and
 * weekdays come from the library. MakeDate does not check what it builds: WeekdayOf and
 * AddMilliseconds rely on a valid date, while ParseIsoLocalTime checks layout, digits and ranges
 * before it asks for the weekday.
 */
#include "sim/civil_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

std::chrono::year_month_day MakeDate(unsigned y, unsigned m, unsigned d) {
  return year(static_cast<int>(y)) / month(m) / day(d);
}

// The caller makes sure that at + count lies inside the text. After a failure `value` holds the
// digits read so far and must not be used.
bool ParseDigits(std::string_view text, std::size_t at, std::size_t count, unsigned& value) {
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return true;
}

}  // namespace

// ok() knows the length of each month: 2024-2-29 passes, 2023-2-29 does not. The limit of 9999
// keeps the year to four digits and is tested before the cast to int.
bool IsValidDate(unsigned y, unsigned m, unsigned d) { return y <= 9999 && MakeDate(y, m, d).ok(); }

bool IsValidTimeOfDay(unsigned hour, unsigned minute, unsigned second) {
  return hour < 24 && minute < 60 && second < 60;
}

unsigned WeekdayOf(unsigned y, unsigned m, unsigned d) {
  return std::chrono::weekday(std::chrono::sys_days(MakeDate(y, m, d))).c_encoding();
}

hid::LocalTime AddMilliseconds(const hid::LocalTime& base, std::uint64_t ms) {
  using namespace std::chrono;
  // The weekday in `base` is not read; the result's is worked out from the new date.
  const sys_days baseDay(MakeDate(base.year, base.month, base.day));
  const auto start = baseDay + hours(base.hour) + minutes(base.minute) + seconds(base.second) +
                     milliseconds(base.milliseconds);
  // The sum carries through every field: 2023-12-31 23:59:59.500 plus 600 ms gives 2024-01-01
  // 00:00:00.100, a Monday (1).
  const auto moved = start + milliseconds(static_cast<std::int64_t>(ms));
  const sys_days movedDay = floor<days>(moved);
  const year_month_day date(movedDay);
  const hh_mm_ss<milliseconds> clock(floor<milliseconds>(moved - movedDay));
  hid::LocalTime t;
  t.year = static_cast<std::uint16_t>(static_cast<int>(date.year()));
  t.month = static_cast<std::uint16_t>(static_cast<unsigned>(date.month()));
  t.day = static_cast<std::uint16_t>(static_cast<unsigned>(date.day()));
  t.dayOfWeek = static_cast<std::uint16_t>(weekday(movedDay).c_encoding());
  t.hour = static_cast<std::uint16_t>(clock.hours().count());
  t.minute = static_cast<std::uint16_t>(clock.minutes().count());
  t.second = static_cast<std::uint16_t>(clock.seconds().count());
  t.milliseconds = static_cast<std::uint16_t>(clock.subseconds().count());
  return t;
}

bool ParseIsoLocalTime(std::string_view text, hid::LocalTime& time) {
  // The length is tested first, so that the fixed positions here and in ParseDigits lie inside the
  // text.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
    return false;
  unsigned y, mo, d, h, mi, s;
  if (!ParseDigits(text, 0, 4, y) || !ParseDigits(text, 5, 2, mo) || !ParseDigits(text, 8, 2, d) ||
      !ParseDigits(text, 11, 2, h) || !ParseDigits(text, 14, 2, mi) || !ParseDigits(text, 17, 2, s))
    return false;
  if (!IsValidDate(y, mo, d) || !IsValidTimeOfDay(h, mi, s)) return false;
  // `time` is touched only now, so a refused text leaves the caller's value as it was.
  time = {};
  time.year = static_cast<std::uint16_t>(y);
  time.month = static_cast<std::uint16_t>(mo);
  time.day = static_cast<std::uint16_t>(d);
  time.dayOfWeek = static_cast<std::uint16_t>(WeekdayOf(y, mo, d));
  time.hour = static_cast<std::uint16_t>(h);
  time.minute = static_cast<std::uint16_t>(mi);
  time.second = static_cast<std::uint16_t>(s);
  return true;
}

std::string FormatIsoLocalTime(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
  char text[40];
  // The widths are minimums filled with zeros, as in 2024-03-05T07:08:09; snprintf keeps even
  // oversized numbers within the buffer.
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", y, mo, d, h, mi, s);
  return text;
}

hid::LocalTime ComputerLocalTime() {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);  // read once, at construction
  hid::LocalTime t;
  // When the conversion fails the caller gets a fixed time in January 2000, not an error.
  if (local == nullptr) return AddMilliseconds({2000, 1, 6, 1, 0, 0, 0, 0}, 0);
  // The C library counts years from 1900 and months from 0: 124 and 0 stand for January 2024.
  t.year = static_cast<std::uint16_t>(local->tm_year + 1900);
  t.month = static_cast<std::uint16_t>(local->tm_mon + 1);
  t.day = static_cast<std::uint16_t>(local->tm_mday);
  t.dayOfWeek = static_cast<std::uint16_t>(local->tm_wday);
  t.hour = static_cast<std::uint16_t>(local->tm_hour);
  t.minute = static_cast<std::uint16_t>(local->tm_min);
  // A leap second (tm_sec 60) would be no time the scanner takes.
  t.second = static_cast<std::uint16_t>(local->tm_sec > 59 ? 59 : local->tm_sec);
  return t;
}
