#pragma once
// The scanner a dialog program talks to, picked from its command line as the
// command-line tools pick it:
//   --virtual[=OPTIONS]  the virtual scanner (OPTIONS as quenlar-cli takes them)
//   --device PATH        only the HID interface at PATH
// and otherwise every present HID device through the Win32 platform.
//
// The virtual scanner's own lines (its trace when asked for, and at the end
// its clock and summary lines) go to the file that the environment variable
// QUENLAR_VIRTUAL_LOG names, else to standard output; a program without a
// console has no other place for them, and tests read them there.
#include <cstdio>
#include <string>
#include <vector>

#include "app/device_session.h"

inline constexpr wchar_t VIRTUAL_LOG_VARIABLE[] = L"QUENLAR_VIRTUAL_LOG";

// For a command line of `PROGRAM --version`: "Quenlar 1.0.5" on standard
// output when it leads to a file, a pipe or a console, else in a message box;
// true then, and the program ends.
bool AnswerVersion(const wchar_t* commandLine);

class ProgramSession {
 public:
  ProgramSession() = default;
  ~ProgramSession();
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  // `commandLine` is the whole line, program name first (GetCommandLineW).
  // Installs the platform and leaves in `operands` the arguments that are no
  // option of its own; false with a reason to show.
  bool Open(const wchar_t* commandLine, std::vector<std::string>& operands, std::string& error);
  DeviceSession& Session() { return session_; }
  // At the end of the program, when the dialog has gone: the virtual scanner's
  // lines, with the clock line when `withClockLine`.
  void Close(bool withClockLine);

 private:
  std::FILE* lines_ = nullptr;
  DeviceSession session_;
};
