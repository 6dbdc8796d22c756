// Calendar arithmetic behind the scanner's clock and Now().
#include "sim/civil_time.h"

#include <gtest/gtest.h>

namespace {

TEST(CivilTime, WeekdaysCountFromSunday) {
  EXPECT_EQ(WeekdayOf(2024, 3, 5), 2u);    // Tuesday
  EXPECT_EQ(WeekdayOf(2000, 1, 1), 6u);    // Saturday
  EXPECT_EQ(WeekdayOf(2023, 1, 1), 0u);    // Sunday
  // 2255 is the last year that a byte counted from 2000 can hold (2000 + 255).
  EXPECT_EQ(WeekdayOf(2255, 12, 31), 1u);  // Monday
}

TEST(CivilTime, ValidDates) {
  EXPECT_TRUE(IsValidDate(2024, 2, 29));
  EXPECT_FALSE(IsValidDate(2023, 2, 29));
  // 2100 divides by 100 but not by 400, so it has no leap day, while 2000 below has one. A plain
  // divide-by-4 rule would fail here.
  EXPECT_FALSE(IsValidDate(2100, 2, 29));
  EXPECT_TRUE(IsValidDate(2000, 2, 29));
  EXPECT_FALSE(IsValidDate(2024, 4, 31));
  EXPECT_FALSE(IsValidDate(2024, 0, 1));
  EXPECT_FALSE(IsValidDate(2024, 1, 0));
}

TEST(CivilTime, AddingCarriesIntoTheNextYear) {
  // The third field is the weekday, 0 because 31 December 2023 is a Sunday. 900 + 250 = 1150 ms
  // leaves 150 and carries one second through every field up to the year.
  const hid::LocalTime start{2023, 12, 0, 31, 23, 59, 59, 900};
  const hid::LocalTime t = AddMilliseconds(start, 250);
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.milliseconds, 150);
  EXPECT_EQ(t.dayOfWeek, 1);  // Monday
}

TEST(CivilTime, IsoTextRoundTrip) {
  hid::LocalTime t;
  ASSERT_TRUE(ParseIsoLocalTime("2024-03-05T14:07:09", t));
  EXPECT_EQ(FormatIsoLocalTime(t.year, t.month, t.day, t.hour, t.minute, t.second), "2024-03-05T14:07:09");
  EXPECT_FALSE(ParseIsoLocalTime("2024-03-05T14:07:09Z", t));
  EXPECT_FALSE(ParseIsoLocalTime("2024-03-05T14:60:09", t));
}

TEST(CivilTime, ComputerTimeIsAValidTime) {
  // The result depends on when the test runs, so the fields are checked against each other and not
  // against fixed values.
  const hid::LocalTime t = ComputerLocalTime();
  EXPECT_TRUE(IsValidDate(t.year, t.month, t.day));
  EXPECT_TRUE(IsValidTimeOfDay(t.hour, t.minute, t.second));
  EXPECT_EQ(t.dayOfWeek, WeekdayOf(t.year, t.month, t.day));
}

}  // namespace
