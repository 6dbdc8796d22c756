#include "app/win32/iconic_paint.h"

int IconOrigin(int clientExtent, int iconExtent) { return (clientExtent - iconExtent + 1) / 2; }

bool PaintIconIfIconic(HWND dialog, HICON icon) {
  if (!IsIconic(dialog)) return false;
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(dialog, &paint);
  SendMessageW(dialog, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  const int cx = GetSystemMetrics(SM_CXICON);
  const int cy = GetSystemMetrics(SM_CYICON);
  RECT client;
  GetClientRect(dialog, &client);
  DrawIcon(dc, IconOrigin(client.right - client.left, cx), IconOrigin(client.bottom - client.top, cy), icon);
  EndPaint(dialog, &paint);
  return true;
}
