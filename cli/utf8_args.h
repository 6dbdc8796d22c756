#pragma once
// The command-line tools' main: command lines as UTF-8 on every platform
// (Windows hands them over as UTF-16, to wmain, and its console is switched
// to UTF-8 output while the program runs), and output that could not be
// written is a failure.
#include <cerrno>
#include <cstdio>
#include <new>
#include <cstring>
#include <string>
#include <vector>

// What `run` returned, unless standard output could not be written (a full
// disk, a closed descriptor): then a message and 1, as a failed job, since
// the output may be all a script keeps of the run.
inline int WithOutputWritten(const char* program, int status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout)) return status;
  const int reason = flushed ? 0 : errno;
  std::fprintf(stderr, "%s: cannot write the output%s%s\n", program, reason ? ": " : "",
               reason ? std::strerror(reason) : "");
  return status == 0 ? 1 : status;
}

// `run` with running out of memory a failure that says so, not an abort.
template <typename Run>
int WithMemory(const char* program, Run run, const std::vector<std::string>& args) {
  try {
    return run(args);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: out of memory\n", program);
    return 1;
  }
}

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>

#include "format/text_encoding.h"

// The console's output code page as the program found it, put back at exit
// and on Ctrl+C or a closed window, so that the window is not left in UTF-8
// for the next program (a GBK cmd.exe shows that program's text garbled).
// 0 without a console.
inline UINT g_consoleCodePage = 0;
inline void RestoreConsoleCodePage() {
  if (g_consoleCodePage != 0) SetConsoleOutputCP(g_consoleCodePage);
}
inline BOOL WINAPI RestoreConsoleCodePageOnEvent(DWORD) {
  RestoreConsoleCodePage();
  return FALSE;  // the next handler, in the end the system's, ends the program
}
inline void UseUtf8Console() {
  g_consoleCodePage = GetConsoleOutputCP();
  if (g_consoleCodePage == 0 || g_consoleCodePage == CP_UTF8) return;
  std::atexit(RestoreConsoleCodePage);
  SetConsoleCtrlHandler(RestoreConsoleCodePageOnEvent, TRUE);
  SetConsoleOutputCP(CP_UTF8);
}

#define QUENLAR_MAIN(run, program)                                        \
  int wmain(int argc, wchar_t** argv) {                                   \
    UseUtf8Console();                                                     \
    std::vector<std::string> args;                                        \
    for (int i = 1; i < argc; ++i) args.push_back(Utf8FromWide(argv[i])); \
    return WithOutputWritten(program, WithMemory(program, run, args));    \
  }
#else
#define QUENLAR_MAIN(run, program)                                                        \
  int main(int argc, char** argv) {                                                       \
    return WithOutputWritten(program, WithMemory(program, run, {argv + 1, argv + argc})); \
  }
#endif
