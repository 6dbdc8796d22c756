#pragma once
// What the two dialog programs do around their dialog: the Qt application,
// the device options they share with the command line
//   --virtual[=OPTIONS]  the virtual scanner (OPTIONS as quenlar-cli lists them)
//   --device PATH        only the hidraw interface at PATH
// (without either, every hidraw interface), and the link's profile.
#include <functional>

struct LinkProfile;

struct DialogProgram {
  const char* name;     // the application's name, which captions its message boxes
  const char* command;  // the executable, for the usage text
  const LinkProfile& profile;
  bool clockLine;  // the virtual scanner's clock is worth a line at the end
};

// Runs the program: `runDialog` makes the dialog, runs it modally and returns
// when it has closed. Returns the exit code: 0, 1 when no platform could be
// made, 2 for wrong usage.
int RunDialogProgram(int& argc, char** argv, const DialogProgram& program,
                     const std::function<void()>& runDialog);
