#pragma once
// The dialog's controls as its worker reaches them (through WindowReport,
// app/window_report.h). Every call returns only when the dialog has handled
// it (SendMessage semantics), so the worker may pass texts it owns. Texts
// are UTF-8.
#include <string>
#include <string_view>

class JobWindow {
 public:
  virtual ~JobWindow() = default;
  // A message box owned by the dialog; returns when closed.
  virtual void ShowMessage(std::string_view text) = 0;
  // A box with no owner window (the system's error text of a text command).
  virtual void ShowUnownedMessage(std::string_view text) { ShowMessage(text); }
  // One time-stamped entry in the log pane.
  virtual void AppendLog(std::string_view text) = 0;
  // The status the dialog shows; the values are the program's.
  virtual void SetStatus(int status) = 0;
  // The text of control `id`, set from the worker.
  virtual void SetControlText(int id, std::string_view text) = 0;
  // The text of control `id`, read from the worker.
  virtual std::string ControlText(int id) = 0;
  virtual void EnableControl(int id, bool enable) = 0;
};
