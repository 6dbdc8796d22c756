#pragma once
// The clock tool's dialog on the plain Win32 API: template 102, with only
// "UpdateTime" shown, under the title "Ferrowind". The click goes to the
// toolkit-free ClockDialog; the job's message boxes are shown here.
#include <windows.h>

#include <functional>
#include <string>

#include "clock/clock_dialog.h"
#include "app/win32/deferred_close.h"
#include "app/win32/win32_job_window.h"

class CTessaloomDlg {
 public:
  // The job runs on `platform`, each report traced to `trace` (if any).
  explicit CTessaloomDlg(hid::Platform& platform, std::function<void(const std::string&)> trace = {});
  ~CTessaloomDlg();
  CTessaloomDlg(const CTessaloomDlg&) = delete;
  CTessaloomDlg& operator=(const CTessaloomDlg&) = delete;

  // Runs the dialog without a parent until it closes.
  INT_PTR DoModal();

  BOOL OnInitDialog();
  // True when it painted (the dialog is minimised).
  bool OnPaint();
  HCURSOR OnQueryDragIcon() const;
  void OnUpdateTime();
  LRESULT OnShowMessage(WPARAM wParam, LPARAM lParam);

  HWND m_hWnd = nullptr;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Escape, the close box and OnOK: put off while a job runs.
  void OnClose();
  void End();

  HICON m_hIcon;
  Win32JobWindow m_jobWindow;
  ClockDialog m_logic;
  DeferredClose m_close{[this] { return m_logic.JobRunning(); }};
};
