#pragma once
// The one way a worker reaches the dialog that started it. Every call returns
// only when the dialog has handled it (SendMessage semantics), so the worker
// may pass texts it owns. Texts are UTF-8.
#include <string>
#include <string_view>

// Window messages of the loader and the clock tool, and the status values.
inline constexpr unsigned WM_SHOW_MESSAGE = 1224;  // WM_USER + 200
inline constexpr unsigned WM_APPEND_LOG = 1225;    // WM_USER + 201
inline constexpr unsigned WM_SET_STATUS = 1226;    // WM_USER + 202

inline constexpr int STATUS_FAILED = 1;
inline constexpr int STATUS_DONE = 2;
inline constexpr int STATUS_BUSY = 3;

class JobWindow {
 public:
  virtual ~JobWindow() = default;
  // WM_SHOW_MESSAGE: a message box owned by the dialog; returns when closed.
  virtual void ShowMessage(std::string_view text) = 0;
  // A box with no owner window (the system's error text of a text command).
  virtual void ShowUnownedMessage(std::string_view text) { ShowMessage(text); }
  // WM_APPEND_LOG: one time-stamped entry in the log pane.
  virtual void AppendLog(std::string_view text) = 0;
  // WM_SET_STATUS: the lamp.
  virtual void SetStatus(int status) = 0;
  // The text of control `id` (label 1014), set from the worker.
  virtual void SetControlText(int id, std::string_view text) = 0;
  // The text of control `id` (edit 1000), read from the worker.
  virtual std::string ControlText(int id) = 0;
  virtual void EnableControl(int id, bool enable) = 0;
};

// The application's main window, which the jobs report to.
JobWindow& MainWindow();
void SetMainWindow(JobWindow* window);
