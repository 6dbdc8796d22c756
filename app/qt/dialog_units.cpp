#include "app/qt/dialog_units.h"

#include <QFontMetrics>
#include <cstdint>

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int alphabet = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return DialogBaseUnits{(alphabet / 26 + 1) / 2, metrics.height()};
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;  // as the system's MulDiv answers a division by zero
  std::int64_t product = static_cast<std::int64_t>(a) * b;
  std::int64_t divisor = c;
  const bool negative = (product < 0) != (divisor < 0);
  if (product < 0) product = -product;
  if (divisor < 0) divisor = -divisor;
  const std::int64_t magnitude = (product + divisor / 2) / divisor;
  return static_cast<int>(negative ? -magnitude : magnitude);
}

// Position and size are mapped each on its own, as the dialog manager
// creates the controls, so a control's right edge may differ by a pixel from
// the mapped x + cx.
QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int cx, int cy) {
  return QRect(QPoint(MulDiv(x, units.x, 4), MulDiv(y, units.y, 8)), MapDialogSize(units, cx, cy));
}

QSize MapDialogSize(const DialogBaseUnits& units, int cx, int cy) {
  return QSize(MulDiv(cx, units.x, 4), MulDiv(cy, units.y, 8));
}
