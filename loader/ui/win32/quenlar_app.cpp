#include "loader/ui/win32/quenlar_app.h"

#include <commctrl.h>

#include <cstdlib>
#include <string>

#include "app/end_process.h"
#include "link/hid_link.h"
#include "link/messages.h"
#include "app/win32/program_name.h"
#include "app/win32/program_session.h"
#include "app/win32/wide_text.h"
#include "loader/ui/win32/quenlar_dlg.h"

CQuenlarApp theApp;

namespace {

constexpr char USAGE[] =
    "usage: Quenlar.exe [--virtual[=OPTIONS]] [--device PATH]\n"
    "OPTIONS are the virtual scanner's, as quenlar-cli takes them.";

void ShowStartError(const std::string& error) {
  MessageBoxW(nullptr, WideFromUtf8(error + "\n\n" + USAGE).c_str(), ProgramName().c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace

BOOL CQuenlarApp::InitInstance() {
  if (AnswerVersion(GetCommandLineW())) return FALSE;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  ProgramSession session;
  std::string error;
  if (!session.Open(GetCommandLineW(), error)) {
    ShowStartError(error);
    m_exitCode = EXIT_USAGE;
    return FALSE;
  }
  ResetLink(LOADER_PROFILE);
  {
    CQuenlarDlg dialog;
    const HWND window = dialog.Create();
    if (window)
      RunMessageLoop(window);
    else
      m_exitCode = EXIT_FAILED;
  }
  ShutDownLink();
  session.Close(false);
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
  // The dialog is not closed first; a running job ends with the process.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) EndProcessNow(0);
  return FALSE;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  theApp.InitInstance();
  return theApp.ExitCode();
}
