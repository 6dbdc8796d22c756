#pragma once
// A picture of a window as it stands on the screen, saved as a 24-bit BMP.
#include <windows.h>

#include <string>
#include <vector>

namespace probe {

// Copies the window's rectangle from the screen; false with nothing written
// when the copy or the file fails.
bool SaveScreenshot(HWND window, const std::wstring& bmpPath);

// The pixels of a rectangle of the screen, row by row from the top.
struct ScreenPixels {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
// False when the rectangle is empty or the copy fails.
bool CaptureScreen(const RECT& rect, ScreenPixels& out);

}  // namespace probe
