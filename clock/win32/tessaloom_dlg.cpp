/*
 * Shows the dialog modally and turns its window messages into calls on one CTessaloomDlg. DoModal
 * passes the object's address to DialogProc, which stores it in the window and forwards each later
 * message to OnMessage. A click starts the job in ClockDialog, and the job's text returns as
 * WM_SHOW_MESSAGE. Closing goes through OnClose, which ends the dialog at once or leaves that to a
 * later WM_TIMER.
 */
#include "clock/win32/tessaloom_dlg.h"

#include "app/win32/dialog_frame.h"
#include "app/win32/iconic_paint.h"
#include "app/win32/program_name.h"
#include "clock/resource.h"
#include "format/text_encoding.h"

CTessaloomDlg::CTessaloomDlg(hid::Platform& platform, std::function<void(const std::string&)> trace)
    : m_hIcon(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      m_logic(m_jobWindow, platform, std::move(trace)) {}

CTessaloomDlg::~CTessaloomDlg() = default;

INT_PTR CTessaloomDlg::DoModal() {
  return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_CLOCK_DIALOG), nullptr, DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CTessaloomDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    reinterpret_cast<CTessaloomDlg*>(lParam)->m_hWnd = window;
  }
  auto* self = reinterpret_cast<CTessaloomDlg*>(GetWindowLongPtrW(window, DWLP_USER));
  // Windows sends some messages, WM_SETFONT among them, before WM_INITDIALOG. The slot is still
  // zero then, and FALSE leaves them to the default handling.
  return self ? self->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR CTessaloomDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return InitDialogCentred(m_hWnd, [this] { return OnInitDialog(); });
    // False unless the dialog is minimised, so ordinary painting stays with the dialog manager.
    case WM_PAINT: return OnPaint();
    case WM_QUERYDRAGICON: return reinterpret_cast<INT_PTR>(OnQueryDragIcon());
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      if (LOWORD(wParam) == IDC_UPDATE_TIME_BUTTON) OnUpdateTime();
      // OnOK and OnCancel end the dialog, so Escape closes it like the close box.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) OnClose();
      return TRUE;
    // A dialog procedure's own return value only says whether the message was handled. The result
    // for the sender has to go into DWLP_MSGRESULT, followed by TRUE.
    case WM_SHOW_MESSAGE: SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, OnShowMessage(wParam, lParam)); return TRUE;
    case WM_CLOSE: OnClose(); return TRUE;
    case WM_TIMER:
      if (m_close.JobEnded(m_hWnd, wParam)) End();
      return TRUE;
    default: return FALSE;
  }
}

BOOL CTessaloomDlg::OnInitDialog() {
  // Attached before any click can be handled, so the job window has its handle by the time a job
  // reports.
  m_jobWindow.Attach(m_hWnd);
  SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  SetWindowTextW(m_hWnd, WideFromUtf8(CLOCK_DIALOG_TITLE).c_str());
  return TRUE;
}

bool CTessaloomDlg::OnPaint() { return PaintIconIfIconic(m_hWnd, m_hIcon); }

HCURSOR CTessaloomDlg::OnQueryDragIcon() const { return static_cast<HCURSOR>(m_hIcon); }

void CTessaloomDlg::OnUpdateTime() { m_logic.OnUpdateTime(); }

// The dialog binds no control, so there is no data to move after the box.
LRESULT CTessaloomDlg::OnShowMessage(WPARAM, LPARAM lParam) {
  MessageBoxW(m_hWnd, WideFromUtf8(SentText(lParam)).c_str(), ProgramName().c_str(), MB_OK);
  return 0;
}

void CTessaloomDlg::OnClose() {
  if (m_close.MayCloseNow(m_hWnd)) End();
}

void CTessaloomDlg::End() {
  m_logic.WaitForJob();  // ended already: this only reaps the thread
  EndDialog(m_hWnd, IDCANCEL);
}
