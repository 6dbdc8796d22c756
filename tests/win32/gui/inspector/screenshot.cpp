#include "screenshot.h"

#include <cstdio>
#include <vector>

namespace probe {

namespace {

#pragma pack(push, 2)
struct BmpFileHeader {
  WORD type = 0x4D42;  // "BM"
  DWORD size = 0;
  WORD reserved1 = 0, reserved2 = 0;
  DWORD offset = 0;
};
#pragma pack(pop)

struct ScreenDc {
  HDC dc = GetDC(nullptr);
  ~ScreenDc() { ReleaseDC(nullptr, dc); }
};

}  // namespace

bool SaveScreenshot(HWND window, const std::wstring& bmpPath) {
  RECT r;
  if (!GetWindowRect(window, &r)) return false;
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return false;

  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;  // bottom row first, as a BMP file keeps it
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  info.biSizeImage = stride * static_cast<DWORD>(height);

  ScreenDc screen;
  void* bits = nullptr;
  const HBITMAP bitmap =
      CreateDIBSection(screen.dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return false;
  const HDC memory = CreateCompatibleDC(screen.dc);
  const HGDIOBJ before = SelectObject(memory, bitmap);
  const bool copied = BitBlt(memory, 0, 0, width, height, screen.dc, r.left, r.top, SRCCOPY | CAPTUREBLT) != FALSE;
  GdiFlush();

  bool written = false;
  if (copied) {
    BmpFileHeader head;
    head.offset = sizeof head + sizeof info;
    head.size = head.offset + info.biSizeImage;
    if (FILE* out = _wfopen(bmpPath.c_str(), L"wb")) {
      written = std::fwrite(&head, sizeof head, 1, out) == 1 && std::fwrite(&info, sizeof info, 1, out) == 1 &&
                std::fwrite(bits, info.biSizeImage, 1, out) == 1;
      written = std::fclose(out) == 0 && written;
    }
  }
  SelectObject(memory, before);
  DeleteDC(memory);
  DeleteObject(bitmap);
  return written;
}

}  // namespace probe
