#pragma once
// Command lines as UTF-8 on every platform: Windows hands them over as
// UTF-16 (wmain), and its console is switched to UTF-8 output while the
// program runs.
#include <string>
#include <vector>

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

#define QUENLAR_MAIN(run)                                                 \
  int wmain(int argc, wchar_t** argv) {                                   \
    UseUtf8Console();                                                     \
    std::vector<std::string> args;                                        \
    for (int i = 1; i < argc; ++i) args.push_back(Utf8FromWide(argv[i])); \
    return run(args);                                                     \
  }
#else
#define QUENLAR_MAIN(run) \
  int main(int argc, char** argv) { return run(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
