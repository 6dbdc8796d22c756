#pragma once
// A program that a test starts and owns: ended when the test is over, so
// that a failed test leaves nothing running behind it.
#include <windows.h>

#include <string>
#include <vector>

namespace probe {

class LaunchedProgram {
 public:
  LaunchedProgram() = default;
  ~LaunchedProgram();
  LaunchedProgram(const LaunchedProgram&) = delete;
  LaunchedProgram& operator=(const LaunchedProgram&) = delete;

  // Starts `exe` with `arguments` (each quoted) and, on top of this
  // process's environment, the variables `environment` names ("NAME=VALUE").
  bool Start(const std::wstring& exe, const std::vector<std::wstring>& arguments,
             const std::vector<std::wstring>& environment = {});
  DWORD ProcessId() const { return info_.dwProcessId; }
  // True with the exit code when it has ended within `timeoutMs`.
  bool WaitForExit(DWORD timeoutMs, DWORD& exitCode);
  bool Running() const;
  void Kill();

 private:
  PROCESS_INFORMATION info_{};
};

// A path the Windows calls take: a Unix path ("/tmp/x") becomes the drive
// path wine maps it to; any other path stays as it is.
std::wstring HostPath(const std::wstring& path);
std::wstring HostPath(const std::string& utf8Path);

}  // namespace probe
