#include "clock/clock_dialog.h"

#include "clock/set_time.h"

bool ClockDialog::StartWorker(unsigned (*proc)(void*), void* self) {
  return static_cast<ClockDialog*>(self)->worker_.Start(proc, self);
}

void ClockDialog::OnUpdateTime() { ::OnUpdateTime(StartWorker, this); }
