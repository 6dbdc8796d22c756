#include "app/qt/qt_job_window.h"

#include <QMetaObject>
#include <QThread>

QtJobWindow::QtJobWindow(JobWindow& dialog, QObject* parent) : QObject(parent), dialog_(dialog) {}

void QtJobWindow::OnGuiThread(const std::function<void()>& call) {
  // A blocking queued call to one's own thread would wait for ever.
  if (QThread::currentThread() == thread()) {
    call();
    return;
  }
  QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection);
}

// The texts are the caller's; they live until the call returns, which is
// after the GUI thread has used them.
void QtJobWindow::ShowMessage(std::string_view text) {
  OnGuiThread([&] { dialog_.ShowMessage(text); });
}

void QtJobWindow::ShowUnownedMessage(std::string_view text) {
  OnGuiThread([&] { dialog_.ShowUnownedMessage(text); });
}

void QtJobWindow::AppendLog(std::string_view text) {
  OnGuiThread([&] { dialog_.AppendLog(text); });
}

void QtJobWindow::SetStatus(int status) {
  OnGuiThread([&] { dialog_.SetStatus(status); });
}

void QtJobWindow::SetControlText(int id, std::string_view text) {
  OnGuiThread([&] { dialog_.SetControlText(id, text); });
}

std::string QtJobWindow::ControlText(int id) {
  std::string text;
  OnGuiThread([&] { text = dialog_.ControlText(id); });
  return text;
}

void QtJobWindow::EnableControl(int id, bool enable) {
  OnGuiThread([&] { dialog_.EnableControl(id, enable); });
}
