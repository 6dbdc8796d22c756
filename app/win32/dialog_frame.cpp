#include "app/win32/dialog_frame.h"

namespace {

RECT WindowRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

void CentreOnWorkArea(HWND dialog) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  RECT work{};
  if (GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor)) work = monitor.rcWork;
  else SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const RECT own = WindowRect(dialog);
  const LONG width = own.right - own.left, height = own.bottom - own.top;
  // A dialog larger than the work area keeps its top left corner on it, so
  // its caption stays reachable.
  const LONG x = work.left + (width < work.right - work.left ? (work.right - work.left - width) / 2 : 0);
  const LONG y = work.top + (height < work.bottom - work.top ? (work.bottom - work.top - height) / 2 : 0);
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND FocusOfThread(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

}  // namespace

BOOL InitDialogCentred(HWND dialog, const std::function<BOOL()>& onInitDialog) {
  const RECT before = WindowRect(dialog);
  const BOOL result = onInitDialog();
  const RECT after = WindowRect(dialog);
  if (EqualRect(&before, &after)) CentreOnWorkArea(dialog);
  return result;
}

void EnableDialogControl(HWND dialog, int id, bool enable) {
  const HWND control = GetDlgItem(dialog, id);
  if (!control) return;
  if (!enable) {
    const HWND focus = FocusOfThread(dialog);
    if (focus && (focus == control || IsChild(control, focus))) SendMessageW(dialog, WM_NEXTDLGCTL, 0, FALSE);
  }
  EnableWindow(control, enable ? TRUE : FALSE);
}
