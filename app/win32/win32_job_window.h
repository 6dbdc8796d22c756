#pragma once
// The job window of the Win32 dialogs. The workers call it from their
// threads; it reaches the dialog with SendMessageW and the real message
// numbers, so each call returns only when the dialog's thread has handled it.
// WM_SHOW_MESSAGE and WM_APPEND_LOG carry the address of the sender's UTF-8
// std::string as lParam; the handler reads it with SentText and converts it.
#include <windows.h>

#include <string>

#include "app/job_window.h"

// The messages the calls become, which the dialogs handle.
inline constexpr unsigned WM_SHOW_MESSAGE = 1224;  // WM_USER + 200
inline constexpr unsigned WM_APPEND_LOG = 1225;    // WM_USER + 201
inline constexpr unsigned WM_SET_STATUS = 1226;    // WM_USER + 202

class Win32JobWindow : public JobWindow {
 public:
  // The dialog the calls go to; set in its WM_INITDIALOG.
  void Attach(HWND dialog) { dialog_ = dialog; }

  void ShowMessage(std::string_view text) override;
  // Shown from the calling thread in a box without an owner window.
  void ShowUnownedMessage(std::string_view text) override;
  void AppendLog(std::string_view text) override;
  void SetStatus(int status) override;
  void SetControlText(int id, std::string_view text) override;
  std::string ControlText(int id) override;
  void EnableControl(int id, bool enable) override;

 private:
  HWND dialog_ = nullptr;
};

// The text of a WM_SHOW_MESSAGE or WM_APPEND_LOG, valid while the handler runs.
inline const std::string& SentText(LPARAM lParam) { return *reinterpret_cast<const std::string*>(lParam); }
