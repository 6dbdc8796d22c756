// The console tools leave the console's output code page as they found it:
// a Chinese cmd.exe window (code page 936) must not be left in UTF-8 for the
// next program, whether the tool ends with its work done, with an error or
// on wrong usage.
//   code_page_test.exe BIN_DIR EXAMPLES_DIR      (needs a console)
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr UINT kChinese = 936;

// Wine shows the Unix root as drive Z:; a path from the build is a Unix one.
std::wstring WindowsPath(const wchar_t* path) {
  std::wstring result = path;
  if (!result.empty() && result[0] == L'/') result = L"Z:" + result;
  for (wchar_t& c : result) {
    if (c == L'/') c = L'\\';
  }
  return result;
}

struct Case {
  const wchar_t* name;
  const wchar_t* program;
  std::wstring arguments;
  DWORD exitCode;
};

// Runs one case in this console; an empty string when all went as it should.
std::string Run(const Case& test, const std::wstring& bin) {
  SetConsoleOutputCP(kChinese);
  std::wstring command = L"\"" + bin + L"\\" + test.program + L"\" " + test.arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    return "could not start it: error " + std::to_string(GetLastError());
  }
  std::string fault;
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    fault += "it did not end within 60 s; ";
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  if (code != test.exitCode)
    fault += "exit " + std::to_string(code) + ", wanted " + std::to_string(test.exitCode) + "; ";
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  const UINT after = GetConsoleOutputCP();
  if (after != kChinese) fault += "it left code page " + std::to_string(after);
  return fault;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: code_page_test BIN_DIR EXAMPLES_DIR\n");
    return 2;
  }
  const UINT original = GetConsoleOutputCP();
  if (original == 0) {
    std::printf("FAIL: no console (run this on a terminal)\n");
    return 1;
  }
  const std::wstring bin = WindowsPath(argv[1]);
  const std::wstring list = L"\"" + WindowsPath(argv[2]) + L"\\price-list.txt\"";
  const std::vector<Case> cases = {
      {L"--version", L"quenlar-cli.exe", L"--version", 0},
      {L"wrong usage", L"quenlar-cli.exe", L"no-such-command", 2},
      {L"a list that is not there", L"quenlar-cli.exe", L"convert Z:\\no\\such\\list.txt", 1},
      {L"a load", L"quenlar-cli.exe", L"load " + list + L" --virtual=loading", 0},
      {L"the clock set", L"tessaloom-cli.exe", L"--virtual=normal,clock=2024-03-05T14:07:09", 0},
      {L"no scanner for the clock", L"tessaloom-cli.exe", L"--virtual=absent", 1},
  };
  int failures = 0;
  for (const Case& test : cases) {
    const std::string fault = Run(test, bin);
    if (!fault.empty()) {
      ++failures;
      std::printf("FAIL: %ls, %ls: %s\n", test.program, test.name, fault.c_str());
    }
  }
  SetConsoleOutputCP(original);
  std::printf("%s\n", failures == 0 ? "the code page came back every time" : "code page lost");
  return failures == 0 ? 0 : 1;
}
