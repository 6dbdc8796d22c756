/*
 * Launches a dialog program with its virtual scanner's output directed to a temporary file, then
 * turns what it leaves behind into values a test can compare. Start passes that file's path
 * through the environment, VirtualLines reads it back, and the destructor removes it. ParseLog
 * works on text alone and touches no process.
 */
#include "program_under_test.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "inspector/window_probe.h"

// The first conversion only measures. The explicit length keeps a terminator out of the count, and
// empty input gives an empty string.
std::wstring Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

// The program is ended before the delete, since it may still hold the file open. The path is empty
// if Start never ran.
ProgramUnderTest::~ProgramUnderTest() {
  program_.Kill();
  if (!linesFile_.empty()) DeleteFileW(linesFile_.c_str());
}

bool ProgramUnderTest::Start(const std::string& exe, const std::vector<std::wstring>& arguments) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  linesFile_ = std::wstring(folder) + L"virtual-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(GetTickCount64()) + L".txt";
  return program_.Start(probe::HostPath(exe), arguments, {L"QUENLAR_VIRTUAL_LOG=" + linesFile_});
}

HWND ProgramUnderTest::WaitForDialog(const std::wstring& title) {
  return probe::WaitForDialog(title, program_.ProcessId(), DIALOG_START_MS);
}

std::vector<std::string> ProgramUnderTest::VirtualLines() const {
  std::vector<std::string> lines;
  std::ifstream in(std::filesystem::path(linesFile_), std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    // Binary mode leaves the CR of each CRLF in place.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::wstring ArtifactPath(const std::wstring& fileName) {
  const char* chosen = std::getenv("QUENLAR_GUI_ARTIFACTS");
  const std::wstring folder = probe::HostPath(std::string(chosen && *chosen ? chosen : QUENLAR_ARTIFACTS));
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(folder), ignored);
  return folder + L"\\" + fileName;
}

bool ParseLog(const std::wstring& log, std::vector<LogEntry>& entries) {
  static const std::wregex header(L"-----(\\d{4}-\\d{2}-\\d{2}  \\d{2}:\\d{2}:\\d{2}:\\d{3})-----\r\n");
  static const std::wstring ending = L"\r\n\r\n";
  struct Header {
    std::size_t start, bodyStart;
    std::wstring stamp;
  };
  std::vector<Header> headers;
  for (std::wsregex_iterator at(log.begin(), log.end(), header), end; at != end; ++at)
    headers.push_back({static_cast<std::size_t>(at->position()),
                       static_cast<std::size_t>(at->position() + at->length()), (*at)[1].str()});
  entries.clear();
  // An empty pane is valid and has no entries; text without a header is not.
  if (headers.empty()) return log.empty();
  if (headers.front().start != 0) return false;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    // A body runs to the next header or the end of the log: with one 36-character header and a
    // 41-character log, "A\r\n\r\n" is the body.
    const std::size_t bodyEnd = i + 1 < headers.size() ? headers[i + 1].start : log.size();
    std::wstring body = log.substr(headers[i].bodyStart, bodyEnd - headers[i].bodyStart);
    if (body.size() < ending.size() || body.compare(body.size() - ending.size(), ending.size(), ending) != 0)
      return false;
    // Only one ending is cut, so a text that itself ends in "\r\n" keeps it.
    body.resize(body.size() - ending.size());
    entries.push_back({headers[i].stamp, body});
  }
  return true;
}
