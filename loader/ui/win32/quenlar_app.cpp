#include "loader/ui/win32/quenlar_app.h"

#include "app/end_process.h"
#include "app/win32/dialog_program.h"
#include "loader/ui/win32/quenlar_dlg.h"

CQuenlarApp theApp;

namespace {

constexpr char USAGE[] =
    "usage: Quenlar.exe [--virtual[=OPTIONS]] [--device PATH] [LIST]\n"
    "OPTIONS are the virtual scanner's, as quenlar-cli takes them.";

}  // namespace

BOOL CQuenlarApp::InitInstance() {
  const Win32DialogProgram program{USAGE, false, true};
  m_exitCode = RunWin32DialogProgram(program, [this](const std::string& list, DeviceSession& session) {
    CQuenlarDlg dialog(session.Platform(), session.LinkTrace());
    const HWND window = dialog.Create();
    if (!window) return false;
    // A list given on the command line ("Open with") stands in the file field, as if picked.
    if (!list.empty()) dialog.OpenList(list);
    m_dialog = &dialog;
    RunMessageLoop(window);
    m_dialog = nullptr;
    return true;
  });
  return FALSE;
}

void CQuenlarApp::RunMessageLoop(HWND dialog) {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (PreTranslateMessage(&msg)) continue;
    if (IsDialogMessageW(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

BOOL CQuenlarApp::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) return TRUE;
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    // At rest the dialog is not closed first; during a job, as the close box.
    if (!m_dialog || OnEscapeKey(m_dialog->JobRunning()) == EscapeAction::EndProcess) EndProcessNow(0);
    SendMessageW(m_dialog->m_hWnd, WM_CLOSE, 0, 0);
    return TRUE;
  }
  return FALSE;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  theApp.InitInstance();
  return theApp.ExitCode();
}
