#include "app/win32/deferred_close.h"

#include <string>

#include "app/close_pending.h"
#include "format/text_encoding.h"

bool DeferredClose::MayCloseNow(HWND dialog) {
  if (!jobRunning_()) return true;
  if (!pending_) {
    SetTimer(dialog, TIMER_ID, LOOK_AGAIN_MS, nullptr);
    std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(dialog)) + 1, L'\0');
    title.resize(static_cast<std::size_t>(GetWindowTextW(dialog, title.data(), static_cast<int>(title.size()))));
    SetWindowTextW(dialog, (title + WideFromUtf8(CLOSE_PENDING_TITLE_SUFFIX)).c_str());
  }
  pending_ = true;
  return false;
}

bool DeferredClose::JobEnded(HWND dialog, WPARAM timerId) {
  if (timerId != TIMER_ID || !pending_ || jobRunning_()) return false;
  KillTimer(dialog, TIMER_ID);
  pending_ = false;
  return true;
}
