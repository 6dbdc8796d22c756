#include "app/win32/deferred_close.h"

bool DeferredClose::MayCloseNow(HWND dialog) {
  if (!jobRunning_()) return true;
  if (!pending_) SetTimer(dialog, TIMER_ID, LOOK_AGAIN_MS, nullptr);
  pending_ = true;
  return false;
}

bool DeferredClose::JobEnded(HWND dialog, WPARAM timerId) {
  if (timerId != TIMER_ID || !pending_ || jobRunning_()) return false;
  KillTimer(dialog, TIMER_ID);
  pending_ = false;
  return true;
}
