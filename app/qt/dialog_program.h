#pragma once
// What the two dialog programs do around their dialog: the Qt application,
// the device options they share with the command line
//   --virtual[=OPTIONS]  the virtual scanner (OPTIONS as quenlar-cli lists them)
//   --device PATH        only the hidraw interface at PATH
// (without either, every hidraw interface).
#include <functional>
#include <string>
#include <vector>

#include "app/device_session.h"

struct DialogProgram {
  const char* name;        // the application's name, which captions its message boxes
  const char* command;     // the executable, for the usage text
  bool clockLine;          // the virtual scanner's clock is worth a line at the end
  bool takesFile = false;  // one more argument, a file for the dialog to start with
};

// The arguments after the program's name (Qt's own already taken out): the
// device options, and for a program that takes one, a file. False with the
// reason for a malformed option or an argument too many.
bool TakeDialogArguments(const DialogProgram& program, std::vector<std::string> args, DeviceChoice& choice,
                         std::string& file, std::string& error);

// Runs the program: `runDialog` makes the dialog (with the file of the
// command line, or "", and the session its jobs run on), runs it modally and
// returns when it has closed.
// `--version` prints "quenlar 1.0.5" and `--help` the usage, without a display. Returns the exit code: 0, 1 when no
// platform could be made, 2 for wrong usage.
int RunDialogProgram(int& argc, char** argv, const DialogProgram& program,
                     const std::function<void(const std::string& file, DeviceSession& session)>& runDialog);
