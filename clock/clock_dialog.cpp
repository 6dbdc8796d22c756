/*
 * Starts the set-time job on the worker thread unless one runs.
 */
#include "clock/clock_dialog.h"

#include "clock/set_time.h"

void ClockDialog::OnUpdateTime() {
  if (worker_.Running()) return;
  worker_.Start([this] {
    hid::LocalTime sent;
    SetScannerTime(link_, sent);
  });
}
