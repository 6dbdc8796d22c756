/*
 * Runs the dialog modally from wWinMain through InitInstance and keeps the result as the process's
 * exit code.
 */
#include "clock/win32/tessaloom_app.h"

#include "app/win32/dialog_program.h"
#include "clock/win32/tessaloom_dlg.h"

CTessaloomApp theApp;

namespace {

constexpr char USAGE[] =
    "usage: Tessaloom.exe [--virtual[=OPTIONS]] [--device PATH]\n"
    "OPTIONS are the virtual scanner's, as quenlar-cli takes them.";

}  // namespace

BOOL CTessaloomApp::InitInstance() {
  const Win32DialogProgram program{USAGE, true, false};
  m_exitCode = RunWin32DialogProgram(program, [](const std::string&, DeviceSession& session) {
    CTessaloomDlg dialog(session.Platform(), session.LinkTrace());
    // DialogBoxParamW gives -1 when the dialog could not be created; an ordinary close ends with
    // IDCANCEL, which is 2, so this returns true.
    return dialog.DoModal() != -1;
  });
  return FALSE;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  theApp.InitInstance();
  return theApp.ExitCode();
}
