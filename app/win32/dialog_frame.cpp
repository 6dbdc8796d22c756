#include "app/win32/dialog_frame.h"

namespace {

HWND FocusOfThread(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

}  // namespace

void EnableDialogControl(HWND dialog, int id, bool enable) {
  const HWND control = GetDlgItem(dialog, id);
  if (!control) return;
  if (!enable) {
    const HWND focus = FocusOfThread(dialog);
    if (focus && (focus == control || IsChild(control, focus)))
      SendMessageW(dialog, WM_NEXTDLGCTL, 0, FALSE);
  }
  EnableWindow(control, enable ? TRUE : FALSE);
}
