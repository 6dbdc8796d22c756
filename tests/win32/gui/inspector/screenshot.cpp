/*
 * Copies a rectangle of the screen into a 24-bit bitmap, then either unpacks it into colours or
 * writes it out as a BMP file. CopyFromScreen does the GDI work for both public functions and
 * passes them ownership of the bitmap. Its `bits` pointer lives only as long as that bitmap, so
 * both delete the bitmap last. Because the source is the screen, windows lying over the rectangle
 * are in the picture too.
 */
#include "screenshot.h"

#include <cstdio>
#include <vector>

namespace probe {

namespace {

#pragma pack(push, 2)
// Packing to 2 keeps this at the 14 bytes the format needs; default alignment would pad after
// `type`.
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

// Bytes per row, rounded up to 4: width 5 needs 15 and takes 16.
DWORD Stride(int width) { return (static_cast<DWORD>(width) * 3 + 3) & ~3u; }

// A 24-bit DIB of the screen's `rect`, bottom row first; `bits` points into it.
HBITMAP CopyFromScreen(const RECT& rect, BITMAPINFOHEADER& info, void*& bits) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return nullptr;
  info = {};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;  // bottom row first, as a BMP file keeps it
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = Stride(width) * static_cast<DWORD>(height);
  ScreenDc screen;
  const HBITMAP bitmap = CreateDIBSection(screen.dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                                          nullptr, 0);
  if (!bitmap) return nullptr;
  const HDC memory = CreateCompatibleDC(screen.dc);
  const HGDIOBJ before = SelectObject(memory, bitmap);
  const bool copied = BitBlt(memory, 0, 0, width, height, screen.dc, rect.left, rect.top, SRCCOPY | CAPTUREBLT) !=
                      FALSE;
  // GDI may batch drawing; the flush makes sure the pixels are in `bits` before they are read
  // directly.
  GdiFlush();
  // The bitmap must be out of the memory DC before anyone can delete it.
  SelectObject(memory, before);
  DeleteDC(memory);
  if (copied) return bitmap;
  DeleteObject(bitmap);
  return nullptr;
}

}  // namespace

bool CaptureScreen(const RECT& rect, ScreenPixels& out) {
  BITMAPINFOHEADER info;
  void* bits = nullptr;
  const HBITMAP bitmap = CopyFromScreen(rect, info, bits);
  if (!bitmap) return false;
  out.width = info.biWidth;
  out.height = info.biHeight;
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  const auto* bytes = static_cast<const BYTE*>(bits);
  for (int y = 0; y < out.height; ++y) {
    // Rows are stored bottom up, so y = 0 reads the last one; each pixel is blue, green, red.
    const BYTE* row = bytes + Stride(out.width) * static_cast<DWORD>(out.height - 1 - y);
    for (int x = 0; x < out.width; ++x)
      out.pixels[static_cast<std::size_t>(y) * out.width + x] = RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  }
  DeleteObject(bitmap);
  return true;
}

bool SaveScreenshot(HWND window, const std::wstring& bmpPath) {
  RECT r;
  if (!GetWindowRect(window, &r)) return false;
  BITMAPINFOHEADER info;
  void* bits = nullptr;
  const HBITMAP bitmap = CopyFromScreen(r, info, bits);
  if (!bitmap) return false;
  BmpFileHeader head;
  head.offset = sizeof head + sizeof info;
  head.size = head.offset + info.biSizeImage;
  bool written = false;
  if (FILE* out = _wfopen(bmpPath.c_str(), L"wb")) {
    written = std::fwrite(&head, sizeof head, 1, out) == 1 && std::fwrite(&info, sizeof info, 1, out) == 1 &&
              std::fwrite(bits, info.biSizeImage, 1, out) == 1;
    // fclose comes first in the condition so that it runs even after a failed write, and its own
    // failure to flush counts.
    written = std::fclose(out) == 0 && written;
  }
  DeleteObject(bitmap);
  return written;
}

}  // namespace probe
