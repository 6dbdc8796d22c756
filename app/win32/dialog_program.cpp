#include "app/win32/dialog_program.h"

#include <windows.h>
#include <commctrl.h>

#include "app/win32/program_name.h"
#include "app/win32/program_session.h"
#include "format/text_encoding.h"
#include "link/messages.h"

namespace {

void ShowStartError(const std::string& error, const char* usage) {
  MessageBoxW(nullptr, WideFromUtf8(error + "\n\n" + usage).c_str(), ProgramName().c_str(), MB_OK | MB_ICONERROR);
}

// The path as the file picker would give it: absolute, so that it names the
// same file whatever the working folder becomes.
std::string FullPath(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  return Utf8FromWide(full);
}

}  // namespace

int RunWin32DialogProgram(const Win32DialogProgram& program,
                          const std::function<bool(const std::string& file, DeviceSession& session)>& runDialog) {
  if (AnswerVersion(GetCommandLineW())) return EXIT_DONE;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  ProgramSession session;
  std::vector<std::string> operands;
  std::string error;
  if (!session.Open(GetCommandLineW(), operands, error)) {
    ShowStartError(error, program.usage);
    return EXIT_USAGE;
  }
  const std::size_t allowed = program.takesFile ? 1 : 0;
  if (operands.size() > allowed) {
    ShowStartError("unknown argument " + operands[allowed], program.usage);
    return EXIT_USAGE;
  }
  const std::string file = operands.empty() ? std::string() : FullPath(operands.front());

  const bool shown = runDialog(file, session.Session());
  session.Close(program.clockLine);
  return shown ? EXIT_DONE : EXIT_FAILED;
}
