#pragma once
// The loader's main dialog on the plain Win32 API. The system builds the
// controls from template 102; the clicks go to the toolkit-free handlers of
// LoaderDialog, and the jobs' three messages are handled here, on the
// dialog's thread.
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>

#include "loader/ui/loader_dialog.h"
#include "app/win32/deferred_close.h"
#include "app/win32/win32_job_window.h"

class CQuenlarDlg {
 public:
  // The jobs run on `platform`, each report traced to `trace` (if any).
  explicit CQuenlarDlg(hid::Platform& platform, std::function<void(const std::string&)> trace = {});
  ~CQuenlarDlg();
  CQuenlarDlg(const CQuenlarDlg&) = delete;
  CQuenlarDlg& operator=(const CQuenlarDlg&) = delete;

  // Creates the dialog without a parent, modeless, so that the
  // application's own loop sees every message. Null when it cannot.
  HWND Create();

  BOOL OnInitDialog();
  // True when it painted (the dialog is minimised); otherwise the dialog
  // paints as usual.
  bool OnPaint();
  HCURSOR OnQueryDragIcon() const;
  void OnBrowse();
  // A list opened from outside (the command line, a file dropped onto the
  // dialog): into the file field, as if picked with 打开.
  void OpenList(const std::string& path);
  void OnLoadFile();
  void OnClearLog();
  void OnEraseLoadedData();
  void OnCheck13();
  LRESULT OnShowMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnAppendLog(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetStatus(WPARAM wParam, LPARAM lParam);

  bool JobRunning() const { return m_logic.JobRunning(); }

  HWND m_hWnd = nullptr;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommand(int id, int code);
  void OnDropFiles(HDROP drop);
  // The close box, and OnOK / OnCancel: put off while a job runs.
  void OnClose();
  void Destroy();
  void LoadStatusBitmap(int bitmapId);
  void DrawStatusButton(const DRAWITEMSTRUCT& item) const;

  HICON m_hIcon;
  HBITMAP m_statusBitmap = nullptr;
  Win32JobWindow m_jobWindow;
  LoaderDialog m_logic;
  DeferredClose m_close{[this] { return m_logic.JobRunning(); }};
};
