#pragma once
// Command lines as UTF-8 on every platform: Windows hands them over as
// UTF-16 (wmain), and its console is switched to UTF-8 output.
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#define QUENLAR_MAIN(run)                                                                  \
  int wmain(int argc, wchar_t** argv) {                                                    \
    SetConsoleOutputCP(CP_UTF8);                                                           \
    std::vector<std::string> args;                                                         \
    for (int i = 1; i < argc; ++i) {                                                       \
      int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr); \
      std::string arg(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');                 \
      WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, arg.data(), n, nullptr, nullptr);       \
      args.push_back(arg);                                                                 \
    }                                                                                      \
    return run(args);                                                                      \
  }
#else
#define QUENLAR_MAIN(run) \
  int main(int argc, char** argv) { return run(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
