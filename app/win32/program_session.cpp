#include "app/win32/program_session.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <vector>

#include "app/win32/program_name.h"
#include "format/text_encoding.h"
#include "version.h"

namespace {

std::vector<std::string> ArgumentsAfterProgram(const wchar_t* commandLine) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(commandLine, &count);
  if (!argv) return args;
  for (int i = 1; i < count; ++i) args.push_back(Utf8FromWide(argv[i]));
  LocalFree(argv);
  return args;
}

}  // namespace

bool AnswerVersion(const wchar_t* commandLine) {
  const std::vector<std::string> args = ArgumentsAfterProgram(commandLine);
  if (args.size() != 1 || args.front() != "--version") return false;
  const std::wstring line = ProgramName() + L" " + WideFromUtf8(QUENLAR_VERSION);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN) {
    const std::string text = Utf8FromWide(line) + "\n";
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  } else {
    MessageBoxW(nullptr, line.c_str(), ProgramName().c_str(), MB_OK | MB_ICONINFORMATION);
  }
  return true;
}

bool ProgramSession::Open(const wchar_t* commandLine, std::vector<std::string>& operands, std::string& error) {
  std::vector<std::string> args = ArgumentsAfterProgram(commandLine);
  DeviceChoice choice;
  if (!TakeDeviceOptions(args, choice, error)) return false;
  // What is left is the program's: an option of no one's is a mistake.
  for (const std::string& arg : args)
    if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown argument " + arg;
      return false;
    }
  choice.virtualOptions.wallClock = true;  // the user's clock; the waits stay virtual
  operands = args;
  const wchar_t* linesPath = _wgetenv(VIRTUAL_LOG_VARIABLE);
  if (linesPath && *linesPath) {
    lines_ = _wfopen(linesPath, L"wb");
    if (!lines_) {
      error = "cannot write " + Utf8FromWide(linesPath);
      return false;
    }
  }
  return session_.Open(choice, LinesTo(lines_ ? lines_ : stdout), error);
}

void ProgramSession::Close(bool withClockLine) {
  session_.Close(withClockLine);
  if (lines_) std::fflush(lines_);
}

ProgramSession::~ProgramSession() {
  session_.Close(false);  // before the file its lines go to is closed
  if (lines_) std::fclose(lines_);
}
