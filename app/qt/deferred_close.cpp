/*
 * Puts off a dialog's close by polling: Defer starts the timer, and the first tick after the job
 * has ended joins the worker and rejects the dialog.
 */
#include "app/qt/deferred_close.h"

#include "app/close_pending.h"

namespace {

constexpr int POLL_MS = 20;

}  // namespace

DeferredClose::DeferredClose(QDialog& dialog, std::function<bool()> jobRunning, std::function<void()> joinJob)
    : dialog_(dialog), jobRunning_(std::move(jobRunning)), joinJob_(std::move(joinJob)) {
  timer_.setInterval(POLL_MS);
  QObject::connect(&timer_, &QTimer::timeout, &dialog_, [this] { CloseIfJobEnded(); });
}

bool DeferredClose::Defer() {
  if (!jobRunning_()) return false;
  // A repeated close request finds the timer active, so the suffix is added once.
  if (!timer_.isActive()) dialog_.setWindowTitle(dialog_.windowTitle() + QString::fromUtf8(CLOSE_PENDING_TITLE_SUFFIX));
  timer_.start();
  return true;
}

void DeferredClose::CloseIfJobEnded() {
  if (jobRunning_()) return;
  timer_.stop();
  joinJob_();  // the worker has made its last call; this returns at once
  dialog_.reject();
}
