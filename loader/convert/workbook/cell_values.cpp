/*
 * Turns the numbers of spreadsheet cells into the text a list needs: shortest decimal, fixed
 * decimals or a calendar date. Rounding is done on the shortest decimal digits and not on the
 * binary value, and FixedDecimal and SerialDate both fall back on ShortestDecimal.
 */
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "loader/convert/workbook/workbook.h"

namespace workbook {

std::string ShortestDecimal(double value) {
  if (!std::isfinite(value)) return {};
  if (value == 0) return "0";  // also -0
  // Fixed notation of a double can take over 300 characters, at either end of its range.
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, result.ptr);
}

std::string FixedDecimal(double value, int decimals) {
  std::string digits = ShortestDecimal(value);
  if (digits.empty()) return digits;
  const bool negative = digits[0] == '-';
  if (negative) digits.erase(0, 1);
  std::size_t point = digits.find('.');
  if (point == std::string::npos) {
    point = digits.size();
    digits += '.';
  }
  std::string whole = digits.substr(0, point), fraction = digits.substr(point + 1);
  const std::size_t places = static_cast<std::size_t>(decimals);
  // Half rounds up by the digits seen: 2.675 at two places has '5' next, so 267 becomes 268 and
  // the result is 2.68.
  bool up = fraction.size() > places && fraction[places] >= '5';
  fraction.resize(places, '0');
  // Carry the rounding through the fraction and into the whole part.
  std::string number = whole + fraction;
  // 9.996 at two places turns 999 into 000 with `up` still set; the '1' put in front gives 10.00.
  for (std::size_t i = number.size(); up && i-- > 0;) {
    if (number[i] == '9') {
      number[i] = '0';
    } else {
      ++number[i];
      up = false;
    }
  }
  if (up) number.insert(number.begin(), '1');
  std::string out = number.substr(0, number.size() - places);
  if (places) out += '.' + number.substr(number.size() - places);
  // -0.001 at two places comes out as 0.00, without a minus.
  const bool zero = out.find_first_not_of("0.") == std::string::npos;
  return negative && !zero ? '-' + out : out;
}

std::string SerialDate(double serial, bool from1904) {
  if (!std::isfinite(serial) || serial < 0 || serial > 3e6) return ShortestDecimal(serial);
  // The fraction of a serial is its time of day, which is dropped.
  long long days = static_cast<long long>(std::floor(serial));
  // Day 0 of the 1900 calendar is 1900-01-00, and it counts a 29 February
  // 1900 that never was (day 60): the days before it sit one off.
  if (!from1904 && days == 60) return "1900-02-29";
  // Days since 1970-01-01.
  long long z;
  // Serial 45292 of the 1900 calendar gives 19723, which is 2024-01-01.
  if (from1904) z = days - 24107;
  else z = days < 60 ? days - 25568 : days - 25569;
  // The civil date of a day count (proleptic Gregorian calendar).
  z += 719468;
  // Years are counted from 1 March, so that a leap day falls at the end of its year.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
  const long long m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the next calendar year.
  const long long y = yoe + era * 400 + (m <= 2);
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", y, m, d);
  return text;
}

}  // namespace workbook
