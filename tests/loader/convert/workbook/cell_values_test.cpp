/*
 * Checks, from tables of cases, how workbook numbers and date serials turn into text, with the
 * rounding and calendar edges where a plain conversion would go wrong.
 */
#include <gtest/gtest.h>

#include "loader/convert/workbook/workbook.h"

namespace {

using workbook::FixedDecimal;
using workbook::SerialDate;
using workbook::ShortestDecimal;

TEST(CellValues, NumbersAsTheSheetShowsThem) {
  struct Case {
    double value;
    int decimals;  // -1: the shortest decimal
    const char* shown;
  };
  const Case cases[] = {
      {6950740943218.0, -1, "6950740943218"},  // never 6.95074E+12
      {10.9, -1, "10.9"},
      {9.8000000000000007, -1, "9.8"},  // what a binary fraction is stored as
      {1e-7, -1, "0.0000001"},
      {-0.0, -1, "0"},
      {10.9, 2, "10.90"},
      {2.675, 2, "2.68"},  // from its decimal, not from the binary 2.67499...
      {0.005, 2, "0.01"},
      {-0.004, 2, "0.00"},  // no "-0.00"
      {-1.5, 0, "-2"},
      {99.995, 2, "100.00"},
      {7, 2, "7.00"},
      {123, 0, "123"},
  };
  for (const Case& c : cases) {
    const std::string got = c.decimals < 0 ? ShortestDecimal(c.value) : FixedDecimal(c.value, c.decimals);
    EXPECT_EQ(got, c.shown) << c.value << " with " << c.decimals;
  }
}

TEST(CellValues, DatesOfBothCalendars) {
  struct Case {
    double serial;
    bool from1904;
    const char* date;
  };
  // Serial 60 is a 29 February that 1900 never had; it must stay, or each later date would shift
  // by a day. The 1904 calendar counts from 0, so the same day is 1462 lower: 45356 - 43894. A
  // fraction such as .75 is dropped.
  const Case cases[] = {
      {1, false, "1900-01-01"},  {59, false, "1900-02-28"},    {60, false, "1900-02-29"},
      {61, false, "1900-03-01"}, {45356, false, "2024-03-05"}, {45356.75, false, "2024-03-05"},
      {0, true, "1904-01-01"},   {43894, true, "2024-03-05"},  {73051, false, "2100-01-01"},
  };
  for (const Case& c : cases) EXPECT_EQ(SerialDate(c.serial, c.from1904), c.date) << c.serial;
}

}  // namespace
