#pragma once
// What a minimised dialog paints: its icon, centred in the client area.
#include <windows.h>

// Where the icon starts along one axis: (client - icon + 1) / 2, on signed
// integers, rounding toward zero.
int IconOrigin(int clientExtent, int iconExtent);

// Paints the icon and returns true when `dialog` is minimised; otherwise
// returns false and the dialog paints as usual.
bool PaintIconIfIconic(HWND dialog, HICON icon);
