/*
 * Starts a child process with a quoted command line and a merged environment, and turns Unix paths
 * into drive paths for Windows calls. Start fills info_, and the other methods work from its
 * process handle; while that is null they report nothing running and do nothing. Call Start once
 * per object, because it overwrites the handles. The destructor kills first and closes the handles
 * afterwards, since Kill needs them.
 */
#include "launched_program.h"

#include <algorithm>

namespace probe {

namespace {

// Keeps an argument with spaces in one piece; inner quotes get a backslash, so a"b becomes "a\"b".
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  for (wchar_t c : argument) {
    if (c == L'"') quoted += L'\\';
    quoted += c;
  }
  return quoted + L"\"";
}

// The search starts at index 1 because Windows keeps hidden variables whose names begin with an
// equals sign: "=C:=C:\dir" has the name "=C:".
std::wstring NameOf(const std::wstring& variable) { return variable.substr(0, variable.find(L'=', 1)); }

// The environment block: this process's variables with the extra ones in
// place of any of the same name, sorted by name as the system keeps them.
std::wstring EnvironmentBlock(const std::vector<std::wstring>& extra) {
  std::vector<std::wstring> variables = extra;
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    for (const wchar_t* at = strings; *at; at += wcslen(at) + 1) {
      const std::wstring variable = at;
      // Names are compared without case, as Windows does, so an extra "path=x" replaces an
      // inherited "Path".
      const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::wstring& e) {
        return _wcsicmp(NameOf(e).c_str(), NameOf(variable).c_str()) == 0;
      });
      if (!replaced) variables.push_back(variable);
    }
    FreeEnvironmentStringsW(strings);
  }
  std::sort(variables.begin(), variables.end(), [](const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(NameOf(a).c_str(), NameOf(b).c_str()) < 0;
  });
  std::wstring block;
  // Each variable ends in a NUL and one more closes the block: A=1, NUL, B=2, NUL, NUL.
  for (const std::wstring& variable : variables) block += variable + L'\0';
  return block + L'\0';
}

}  // namespace

LaunchedProgram::~LaunchedProgram() {
  Kill();
  if (info_.hProcess) CloseHandle(info_.hProcess);
  if (info_.hThread) CloseHandle(info_.hThread);
}

bool LaunchedProgram::Start(const std::wstring& exe, const std::vector<std::wstring>& arguments,
                            const std::vector<std::wstring>& environment) {
  std::wstring commandLine = Quoted(exe);
  for (const std::wstring& argument : arguments) commandLine += L" " + Quoted(argument);
  std::wstring block = EnvironmentBlock(environment);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // CreateProcessW may write into the command line, so it gets a modifiable buffer. The flag is
  // required because the block is UTF-16.
  return CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        block.data(), nullptr, &startup, &info_) != FALSE;
}

// On a timeout, or when nothing was started, exitCode stays untouched.
bool LaunchedProgram::WaitForExit(DWORD timeoutMs, DWORD& exitCode) {
  if (!info_.hProcess || WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
  return GetExitCodeProcess(info_.hProcess, &exitCode) != FALSE;
}

bool LaunchedProgram::Running() const {
  return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

void LaunchedProgram::Kill() {
  if (Running()) {
    TerminateProcess(info_.hProcess, 255);
    // TerminateProcess only begins the ending, so this waits up to five seconds for it to finish.
    WaitForSingleObject(info_.hProcess, 5000);
  }
}

std::wstring HostPath(const std::wstring& path) {
  if (path.empty() || path.front() != L'/') return path;
  using DosName = wchar_t* (*)(const char*);
  // Only wine's kernel32 exports this function; elsewhere the pointer is null and the plain Z:
  // mapping below applies.
  const auto toDos = reinterpret_cast<DosName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (toDos) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string unixPath(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, unixPath.data(), n, nullptr, nullptr);
    if (wchar_t* dos = toDos(unixPath.c_str())) {
      std::wstring result = dos;
      // The returned path lies on the process heap and belongs to the caller, so it is copied
      // first and then freed.
      HeapFree(GetProcessHeap(), 0, dos);
      return result;
    }
  }
  // Wine's usual mapping of the root to Z:, so /tmp/x becomes Z:\tmp\x.
  std::wstring dos = L"Z:" + path;
  for (wchar_t& c : dos)
    if (c == L'/') c = L'\\';
  return dos;
}

std::wstring HostPath(const std::string& utf8Path) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8Path.c_str(), -1, nullptr, 0);
  // The count n includes the terminating NUL, which the string does not count in its size. A
  // failed conversion gives 0 and an empty path.
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n - 1 : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8Path.c_str(), -1, wide.data(), n);
  return HostPath(wide);
}

}  // namespace probe
