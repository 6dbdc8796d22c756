#pragma once
// The loader's application: it runs the main dialog and ends when the
// dialog closes. Enter does nothing anywhere in the dialog; Escape ends the
// process at once, or during a job closes the dialog once the job has ended.
#include <windows.h>

class CQuenlarDlg;

class CQuenlarApp {
 public:
  // The whole program: the device from the command line, the dialog and its
  // message loop. Returns FALSE, so that the program ends after it.
  BOOL InitInstance();
  // Sees every message that the loop takes, before the dialog does. TRUE
  // when the message is dealt with.
  BOOL PreTranslateMessage(MSG* msg);
  int ExitCode() const { return m_exitCode; }

 private:
  void RunMessageLoop(HWND dialog);

  int m_exitCode = 0;
  CQuenlarDlg* m_dialog = nullptr;  // while its message loop runs
};

extern CQuenlarApp theApp;
