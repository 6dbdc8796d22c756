#pragma once
// The clock tool's application: it runs the dialog modally and ends when the
// dialog closes.
#include <windows.h>

class CTessaloomApp {
 public:
  // The whole program: the device from the command line and the dialog.
  // Returns FALSE, so that the program ends after it.
  BOOL InitInstance();
  int ExitCode() const { return m_exitCode; }

 private:
  int m_exitCode = 0;
};

extern CTessaloomApp theApp;
