#pragma once
// What the two Win32 dialog programs do around their dialog, as the Qt ones
// have RunDialogProgram: the common controls, the device options from the
// command line (ProgramSession), the dialog, and the virtual scanner's lines
// at the end.
#include <functional>
#include <string>

#include "app/device_session.h"

struct Win32DialogProgram {
  const char* usage;  // shown with a wrong command line
  bool clockLine;     // the virtual scanner's clock is worth a line at the end
  bool takesFile;     // one more argument: a file to open, as "Open with" passes it
};

// Runs the program: `runDialog` gets the file given on the command line (as a
// full path; empty when none) and the session its jobs run on, makes the dialog, runs it until it has closed
// and returns false when the dialog could not be made. Returns the exit code
// (link/messages.h): EXIT_DONE, EXIT_FAILED without a dialog, EXIT_USAGE.
int RunWin32DialogProgram(const Win32DialogProgram& program,
                          const std::function<bool(const std::string& file, DeviceSession& session)>& runDialog);
