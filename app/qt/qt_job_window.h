#pragma once
// The job window of the Qt dialogs. The workers call it from their threads;
// each call is carried to the GUI thread with a blocking queued call and
// returns only when the dialog has handled it, as SendMessage does. A call
// made on the GUI thread itself (a handler's own) runs at once.
//
// Because a worker waits for the GUI thread, the GUI thread must never wait
// for a worker that may still call here: see DeferredClose.
#include <QObject>
#include <functional>

#include "app/job_window.h"

class QtJobWindow : public QObject, public JobWindow {
 public:
  // `dialog` does the work on the GUI thread. Make this object on that
  // thread: its thread is where the calls are carried.
  explicit QtJobWindow(JobWindow& dialog, QObject* parent = nullptr);

  void ShowMessage(std::string_view text) override;
  void ShowUnownedMessage(std::string_view text) override;
  void AppendLog(std::string_view text) override;
  void SetStatus(int status) override;
  void SetControlText(int id, std::string_view text) override;
  std::string ControlText(int id) override;
  void EnableControl(int id, bool enable) override;

 private:
  void OnGuiThread(const std::function<void()>& call);

  JobWindow& dialog_;
};
