#pragma once
// What a command tells as it runs, as typed events, and the printers that
// show them: line mode for scripts, a terminal with its progress bar, or one
// JSON object per line (--json). A job's report, the device session's lines
// and the commands' own lines all come here, so the three forms say the same.
//
// Line mode, one event a line:
//   [log] TEXT   [message] TEXT   [progress] N%   [status] busy|done|failed
//   [error] KEYWORD   [verify] WHAT at 0xADDRESS, sector 0xSECTOR   LINE
// JSON: {"kind":"log","text":TEXT}, "keyword" with a failure text,
//   {"kind":"progress","percent":N}, {"kind":"status","status":"done"},
//   {"kind":"error","keyword":K,"text":T}, {"kind":"verify","text":...,"address":N},
//   any other line "[TAG] TEXT" as {"kind":TAG,"text":TEXT} ("info" for a
//   line without a tag), "port" in each object of a job on one of several
//   scanners, and last {"kind":"exit","exit":N}. TEXT is what line mode
//   shows (ShownText), so no text can break an object either.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

enum class OutputMode { Lines, Terminal, Json };

struct JobEvent {
  enum class Kind { Log, Message, Progress, Status, Error, Verify, Line };
  explicit JobEvent(Kind what, std::string_view saying = {}) : kind(what), text(saying) {}
  Kind kind;
  std::string_view text;          // Progress: its label, "37%"; Verify: what, "read-back differs"
  const char* keyword = nullptr;  // Log, Message: the failure the text tells of; Error: the failure's
  int number = 0;                 // Progress: the percentage; Status: STATUS_*
  std::uint32_t address = 0;      // Verify: the flash address
  const char* tag = nullptr;      // Line: its JSON kind, the whole line its text (else "[TAG] TEXT" tells)
};

// Standard output as the events of one run share it: the lock keeps each
// line whole when jobs on several scanners print at once.
struct Output {
  Output(std::FILE* to, OutputMode how) : file(to), mode(how) {}
  std::FILE* file;
  OutputMode mode;
  std::mutex lock;
};

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void Print(const JobEvent& event) = 0;
};

// The printer of `out`'s mode; `port` names the scanner in front of each
// line (line mode) or in each object (JSON).
std::unique_ptr<EventSink> MakePrinter(Output& out, std::string port = {});

// Line mode's text of an event, without the port: "[progress] 37%".
std::string EventLine(const JobEvent& event);
// The event as one JSON object, without its line end.
std::string EventJson(const JobEvent& event, std::string_view port);
// JSON's last object: the exit status, and the problem when one was told.
void PrintExitJson(Output& out, int status, std::string_view problem);
// A JSON string of `text` as ShownText shows it.
std::string JsonString(std::string_view text);
