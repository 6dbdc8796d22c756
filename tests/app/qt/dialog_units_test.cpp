/*
 * Holds the dialog-unit conversion to numbers worked out by hand. MulDiv's rounding comes first,
 * since the rectangle cases expect the same rounding; then rectangles and sizes are mapped with
 * given base units, and last the base units are taken from real fonts. The cases share no state.
 */
#include "app/qt/dialog_units.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

namespace {

TEST(MulDiv, RoundsToTheNearestWithHalvesAwayFromZero) {
  struct Case {
    int a, b, c, expected;
  };
  // Halves go away from zero on either side: -3 * 6 / 4 is -4.5 and gives -5, not -4. A divisor of
  // zero is expected to return -1.
  const Case cases[] = {
      {270, 6, 4, 405}, {273, 13, 8, 444},  // 443.625
      {1, 6, 4, 2},                         // 1.5
      {3, 5, 8, 2},                         // 1.875
      {5, 5, 8, 3},                         // 3.125
      {-3, 6, 4, -5},                       // -4.5
      {3, -6, 4, -5},   {-3, -6, -4, -5},  {0, 7, 4, 0}, {7, 3, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(MapDialogRect, MapsPositionAndSizeEachOnItsOwn) {
  struct Case {
    DialogBaseUnits units;
    int x, y, cx, cy;
    QRect expected;
  };
  const Case cases[] = {
      {{6, 13}, 17, 21, 37, 8, QRect(26, 34, 56, 13)},  // 25.5, 34.125, 55.5, 13
      {{7, 15}, 17, 21, 37, 8, QRect(30, 39, 65, 15)},  // 29.75, 39.375, 64.75, 15
      {{6, 13}, 1, 1, 1, 1, QRect(2, 2, 2, 2)},         // not x + cx = 2 -> 3: the size is its own
      {{8, 16}, 270, 273, 4, 8, QRect(540, 546, 8, 16)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapDialogRect(c.units, c.x, c.y, c.cx, c.cy), c.expected) << c.x << "," << c.y;
    EXPECT_EQ(MapDialogSize(c.units, c.cx, c.cy), c.expected.size());
  }
}

TEST(BaseUnitsOf, TakesTheAlphabetsMeanWidthAndTheFontsHeight) {
  for (int points : {8, 9, 12, 20}) {
    QFont font = QApplication::font();
    font.setPointSize(points);
    const QFontMetrics metrics(font);
    const int alphabet = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const DialogBaseUnits units = BaseUnitsOf(font);
    // The string has 52 letters, so dividing by 26 gives twice the mean width, and adding 1 before
    // halving rounds it. An advance of 338 gives 13, then 14 / 2 = 7.
    EXPECT_EQ(units.x, (alphabet / 26 + 1) / 2) << points;
    EXPECT_EQ(units.y, metrics.ascent() + metrics.descent()) << points;
  }
  QFont small = QApplication::font(), large = QApplication::font();
  small.setPointSize(9);
  large.setPointSize(18);
  EXPECT_LT(BaseUnitsOf(small).x, BaseUnitsOf(large).x);
  EXPECT_LT(BaseUnitsOf(small).y, BaseUnitsOf(large).y);
}

}  // namespace
