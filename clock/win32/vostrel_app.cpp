/*
 * Starts the program at wWinMain, shows one modal dialog inside a device session, and returns the
 * session's result as the exit code.
 */
#include "clock/win32/vostrel_app.h"

#include "app/win32/dialog_program.h"
#include "clock/win32/vostrel_dlg.h"

CVostrelApp theApp;

namespace {

constexpr char USAGE[] =
    "usage: Tessaloom.exe [--virtual[=OPTIONS]] [--device PATH]\n"
    "OPTIONS are the virtual scanner's, as quenlar-cli takes them.";

}  // namespace

BOOL CVostrelApp::InitInstance() {
  const Win32DialogProgram program{USAGE, true, false};
  m_exitCode = RunWin32DialogProgram(program, [](const std::string&, DeviceSession& session) {
    CVostrelDlg dialog(session.Platform(), session.LinkTrace());
    // Only -1 from DoModal makes the callback return false; whatever else the dialog ends with
    // returns true.
    return dialog.DoModal() != -1;
  });
  return FALSE;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  theApp.InitInstance();
  return theApp.ExitCode();
}
