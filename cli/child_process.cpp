/*
 * Starts the running executable again with its output and errors joined in one pipe, and hands the
 * text back as lines. Start, Fill and Wait exist once for Windows and once for POSIX, while
 * ReadLine is shared and works on the buffer that Fill extends. Call Start once, then ReadLine
 * until it returns false, then Wait. Waiting earlier can hang, because a child that has filled the
 * pipe blocks until someone reads. The destructor waits too, so it has the same effect.
 */
#include "cli/child_process.h"

#ifdef _WIN32
#include <windows.h>

#include <iterator>

#include "format/text_encoding.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;
#endif

// Serves buffered lines first and reads more only when no line end is left. Output "a\r\nb" gives
// "a", then "b" without a line end, then false.
bool ChildProcess::ReadLine(std::string& line) {
  for (;;) {
    const std::size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    if (!ended_ && Fill()) continue;
    ended_ = true;
    if (buffer_.empty()) return false;
    line.swap(buffer_);
    buffer_.clear();
    return true;
  }
}

#ifdef _WIN32

namespace {

// One argument as the C runtime splits a command line again.
std::wstring Quoted(const std::wstring& arg) {
  // An empty argument needs quotes or it would vanish. Backslashes matter only before a quote, so
  // a plain path passes unchanged.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t slashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    // Before a quote, n backslashes become 2n+1: one becomes three. Elsewhere they stay as they
    // are.
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  // Doubled so that a trailing backslash does not escape the closing quote.
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

bool ChildProcess::Start(const std::vector<std::string>& args, std::string& error) {
  wchar_t exe[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, exe, static_cast<DWORD>(std::size(exe)));
  // A full buffer means the path was cut off.
  if (length == 0 || length >= std::size(exe)) {
    error = "cannot find the program's own path";
    return false;
  }
  std::wstring commandLine = Quoted(exe);
  for (const std::string& arg : args) commandLine += L" " + Quoted(WideFromUtf8(arg));

  HANDLE read = nullptr, write = nullptr;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(&read, &write, &inherit, 0)) {
    error = "cannot make a pipe";
    return false;
  }
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);  // only the write end goes to the child
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write;
  startup.hStdError = write;
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer.
  const BOOL started = CreateProcessW(exe, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                      &info);
  CloseHandle(write);  // the child's copy is its own; the pipe ends when the child does
  if (!started) {
    CloseHandle(read);
    error = "cannot start the program again (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  output_ = read;
  return true;
}

bool ChildProcess::Fill() {
  char chunk[4096];
  DWORD got = 0;
  // A broken pipe, which is how the child's end shows, makes ReadFile fail and counts as the end.
  if (!output_ || !ReadFile(output_, chunk, sizeof chunk, &got, nullptr) || got == 0) return false;
  buffer_.append(chunk, got);
  return true;
}

int ChildProcess::Wait() {
  if (waited_ || !process_) return status_;
  waited_ = true;
  WaitForSingleObject(process_, INFINITE);
  DWORD code = 0;
  status_ = GetExitCodeProcess(process_, &code) ? static_cast<int>(code) : -1;
  CloseHandle(process_);
  if (output_) CloseHandle(output_);
  process_ = output_ = nullptr;
  return status_;
}

#else

bool ChildProcess::Start(const std::vector<std::string>& args, std::string& error) {
  char exe[4096];
  // readlink adds no terminator, so one byte is kept free for it.
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (length <= 0) {
    error = "cannot find the program's own path";
    return false;
  }
  exe[length] = '\0';
  int pipeEnds[2];
  // Both ends close on exec. The child keeps only the copies made on its output and error, which
  // lose that flag.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  std::vector<char*> argv{exe};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const int failed = posix_spawn(&pid_, exe, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this copy stayed open, read would never report the end.
  close(pipeEnds[1]);
  if (failed != 0) {
    close(pipeEnds[0]);
    pid_ = -1;
    // posix_spawn returns its error number, so errno is not used.
    error = std::string("cannot start ") + exe + ": " + std::strerror(failed);
    return false;
  }
  output_ = pipeEnds[0];
  return true;
}

bool ChildProcess::Fill() {
  char chunk[4096];
  for (;;) {
    const ssize_t got = output_ < 0 ? 0 : read(output_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }
}

int ChildProcess::Wait() {
  // Later calls, or one without a started child, return the stored status, at first -1.
  if (waited_ || pid_ < 0) return status_;
  waited_ = true;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (output_ >= 0) close(output_);
  output_ = -1;
  return status_;
}

#endif

ChildProcess::~ChildProcess() { Wait(); }
