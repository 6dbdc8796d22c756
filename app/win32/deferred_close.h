#pragma once
// Closing a dialog while its job runs. The dialog's thread cannot wait for
// the worker: the worker's next call to the job window is a SendMessageW
// that waits for that very thread. Nor may the dialog go away under the
// worker. So the close is put off: the dialog stays up, goes on handling the
// worker's messages (its message boxes too), and closes itself as soon as
// the job has ended.
//
// No message tells the dialog that the job is over (the worker's running
// flag drops after its last call), so while a close is pending a timer looks
// again every few milliseconds.
#include <windows.h>

#include <functional>

class DeferredClose {
 public:
  explicit DeferredClose(std::function<bool()> jobRunning) : jobRunning_(std::move(jobRunning)) {}

  // A close was asked for. True: no job runs, close now. False: the close
  // is pending, the title says so, and `dialog`'s timer will report the
  // job's end.
  bool MayCloseNow(HWND dialog);
  // For WM_TIMER: true when it is the pending close's timer and the job has
  // ended, so the dialog closes now.
  bool JobEnded(HWND dialog, WPARAM timerId);
  bool Pending() const { return pending_; }

 private:
  static constexpr UINT_PTR TIMER_ID = 0x51C;
  static constexpr UINT LOOK_AGAIN_MS = 20;

  std::function<bool()> jobRunning_;
  bool pending_ = false;
};
