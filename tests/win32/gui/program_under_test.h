#pragma once
// A dialog program started by a test on the test's display, with the
// virtual scanner, and ended with the test: the helpers every dialog test
// of this folder stands on.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inspector/launched_program.h"

inline constexpr DWORD DIALOG_START_MS = 30000;
inline constexpr DWORD JOB_END_MS = 60000;
inline constexpr DWORD BOX_WAIT_MS = 20000;

class ProgramUnderTest {
 public:
  ProgramUnderTest() = default;
  ~ProgramUnderTest();
  ProgramUnderTest(const ProgramUnderTest&) = delete;
  ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

  // Starts `exe` (the path the build wrote) with `arguments`; the virtual
  // scanner's lines go to a file of this run.
  bool Start(const std::string& exe, const std::vector<std::wstring>& arguments);
  // Its visible dialog with `title`; null when it has not come up.
  HWND WaitForDialog(const std::wstring& title);
  DWORD ProcessId() const { return program_.ProcessId(); }
  bool Running() const { return program_.Running(); }
  bool WaitForExit(DWORD& exitCode, DWORD timeoutMs = JOB_END_MS) { return program_.WaitForExit(timeoutMs, exitCode); }
  // The virtual scanner's lines so far; all of them once the program has ended.
  std::vector<std::string> VirtualLines() const;

 private:
  probe::LaunchedProgram program_;
  std::wstring linesFile_;
};

// The virtual scanner's closing line when nothing is left open and every
// report was sound.
inline constexpr char CLEAN_SUMMARY[] = "[virtual] protocol-errors=0 open-handles=0 open-events=0";

// Where a test keeps its pictures: $QUENLAR_GUI_ARTIFACTS, else a folder of
// the build. The folder is made when missing.
std::wstring ArtifactPath(const std::wstring& fileName);

// One entry of the loader's log pane.
struct LogEntry {
  std::wstring stamp;  // "2024-03-05  14:07:09:042"
  std::wstring text;
};
// The pane's text as entries. False when any part of it is not an entry as
// the loader writes them: "-----", the stamp, "-----\r\n", the text, "\r\n\r\n".
bool ParseLog(const std::wstring& log, std::vector<LogEntry>& entries);

std::wstring Wide(const std::string& utf8);

// How a job is started from the keyboard's point of view, and when the keys
// come: the table that the keyboard tests of both programs run.
struct KeyboardCase {
  const char* name;
  bool bySpace;      // else by a click
  bool afterTheJob;  // else during it
};
inline void PrintTo(const KeyboardCase& c, std::ostream* out) { *out << c.name; }
inline const auto KEYBOARD_CASES = testing::Values(
    KeyboardCase{"ClickDuringTheJob", false, false}, KeyboardCase{"ClickAfterTheJob", false, true},
    KeyboardCase{"SpaceDuringTheJob", true, false}, KeyboardCase{"SpaceAfterTheJob", true, true});
inline std::string KeyboardCaseName(const testing::TestParamInfo<KeyboardCase>& p) { return p.param.name; }
