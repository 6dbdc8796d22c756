#pragma once
// Dialog units, as dialog templates give positions and sizes: a quarter of
// the dialog font's average character width across, an eighth of its height
// down.
#include <QFont>
#include <QRect>
#include <QSize>

struct DialogBaseUnits {
  int x = 0;  // average character width, in pixels
  int y = 0;  // character height, in pixels
};

// The base units of `font` as the dialog manager takes them: the width of
// "A…Za…z" over 52, rounded, and the font's height (ascent plus descent).
DialogBaseUnits BaseUnitsOf(const QFont& font);

// a * b / c rounded to the nearest integer, halves away from zero; -1 when
// c is 0.
int MulDiv(int a, int b, int c);

// x * baseX / 4 and y * baseY / 8, each rounded as the dialog manager does.
QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int cx, int cy);
QSize MapDialogSize(const DialogBaseUnits& units, int cx, int cy);
