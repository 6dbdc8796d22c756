#pragma once
// Closing a dialog while its job runs. The dialog cannot wait for the worker
// on the GUI thread, since the worker's next call to the job window waits for
// that thread; nor may it go away under the worker. So the close is put off:
// the dialog stays up, goes on handling the worker's calls (and its message
// boxes), and closes by itself as soon as the job has ended.
//
// No call of the worker tells the dialog that the job is over (the worker's
// running flag drops after its last call), so a pending close looks again
// every few milliseconds.
#include <QDialog>
#include <QTimer>
#include <functional>

class DeferredClose {
 public:
  DeferredClose(QDialog& dialog, std::function<bool()> jobRunning, std::function<void()> joinJob);

  // For the dialog's reject(): true when a job runs, and the dialog is to
  // close when it ends (its title says so meanwhile); false when it may
  // close now.
  bool Defer();
  bool Pending() const { return timer_.isActive(); }

 private:
  void CloseIfJobEnded();

  QDialog& dialog_;
  std::function<bool()> jobRunning_;
  std::function<void()> joinJob_;
  QTimer timer_;
};
