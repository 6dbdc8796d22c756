#pragma once
// A picture of a window as it stands on the screen, saved as a 24-bit BMP.
#include <windows.h>

#include <string>

namespace probe {

// Copies the window's rectangle from the screen; false with nothing written
// when the copy or the file fails.
bool SaveScreenshot(HWND window, const std::wstring& bmpPath);

}  // namespace probe
