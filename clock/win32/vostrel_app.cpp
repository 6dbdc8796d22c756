#include "clock/win32/vostrel_app.h"

#include <commctrl.h>

#include <string>

#include "clock/win32/vostrel_dlg.h"
#include "link/hid_link.h"
#include "link/messages.h"
#include "app/win32/program_name.h"
#include "app/win32/program_session.h"
#include "app/win32/wide_text.h"

CVostrelApp theApp;

namespace {

constexpr char USAGE[] =
    "usage: Tessaloom.exe [--virtual[=OPTIONS]] [--device PATH]\n"
    "OPTIONS are the virtual scanner's, as quenlar-cli takes them.";

}  // namespace

BOOL CVostrelApp::InitInstance() {
  if (AnswerVersion(GetCommandLineW())) return FALSE;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  ProgramSession session;
  std::string error;
  if (!session.Open(GetCommandLineW(), error)) {
    MessageBoxW(nullptr, WideFromUtf8(error + "\n\n" + USAGE).c_str(), ProgramName().c_str(), MB_OK | MB_ICONERROR);
    m_exitCode = EXIT_USAGE;
    return FALSE;
  }
  ResetLink(CLOCK_PROFILE);
  {
    CVostrelDlg dialog;
    if (dialog.DoModal() == -1) m_exitCode = EXIT_FAILED;
  }
  ShutDownLink();
  session.Close(true);
  return FALSE;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  theApp.InitInstance();
  return theApp.ExitCode();
}
