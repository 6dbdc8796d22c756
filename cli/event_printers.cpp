/*
 * Renders job events in three forms and writes them to the shared Output. MakePrinter chooses the
 * sink: LinePrinter and JsonPrinter build a whole line with EventLine or EventJson and pass it to
 * Write, while TerminalPrinter keeps track of a progress line that it redraws. Writing happens
 * under the Output's lock and is flushed before the lock is released. Texts pass through ShownText
 * on their way out, and JsonString adds JSON's quoting on top of that.
 */
#include <algorithm>
#include <cstdlib>

#include "cli/cli_window.h"
#include "cli/job_events.h"
#include "cli/shown_text.h"
#include "cli/text_out.h"
#include "format/scanner_protocol.h"
#include "loader/job_status.h"

namespace {

const char* StatusWord(int status) {
  switch (status) {
    case STATUS_DONE: return "done";
    case STATUS_FAILED: return "failed";
    default: return "busy";  // the lamp shows yellow for every other value
  }
}

std::string VerifyText(const JobEvent& event) {
  // Large enough for any 32-bit address: 6 + 8 + 11 + 8 characters and the final null make 34.
  char where[64];
  // The mask clears the offset within the sector, which needs a sector size that is a power of
  // two. With sectors of 0x1000 bytes, 0x012345 lies in sector 0x012000.
  std::snprintf(where, sizeof where, " at 0x%06X, sector 0x%06X", static_cast<unsigned>(event.address),
                static_cast<unsigned>(event.address & ~(FLASH_SECTOR_SIZE - 1)));
  return std::string(event.text) + where;
}

// "[TAG] TEXT" -> TAG and TEXT; a line without a tag is "info".
void SplitTag(std::string_view line, std::string_view& tag, std::string_view& text) {
  // "[flash] ok" has its "] " at 6, so the tag is the 5 characters from 1 and the text starts at
  // 8. An empty tag, or one with a blank or a bracket in it, leaves the whole line as the text of
  // an "info" line.
  const std::size_t close = line.find("] ");
  const bool tagged = line.starts_with('[') && close != std::string_view::npos && close > 1 &&
                      line.substr(1, close - 1).find_first_of(" []") == std::string_view::npos;
  tag = tagged ? line.substr(1, close - 1) : std::string_view("info");
  text = tagged ? line.substr(close + 2) : line;
}

void Write(Output& out, const std::string& line) {
  // The mutex is not recursive, so a caller must not hold it already. That is why TerminalPrinter,
  // which locks in Print, writes with PrintText itself.
  std::lock_guard<std::mutex> hold(out.lock);
  PrintText(out.file, "%s\n", line.c_str());
  std::fflush(out.file);
}

class LinePrinter : public EventSink {
 public:
  LinePrinter(Output& out, std::string port) : out_(out), prefix_(port.empty() ? "" : "[" + port + "] ") {}
  void Print(const JobEvent& event) override { Write(out_, prefix_ + EventLine(event)); }

 private:
  Output& out_;
  std::string prefix_;
};

class JsonPrinter : public EventSink {
 public:
  JsonPrinter(Output& out, std::string port) : out_(out), port_(std::move(port)) {}
  void Print(const JobEvent& event) override { Write(out_, EventJson(event, port_)); }

 private:
  Output& out_;
  std::string port_;
};

// One scanner on a terminal: the texts friendlier, the progress one line
// redrawn in place.
class TerminalPrinter : public EventSink {
 public:
  explicit TerminalPrinter(Output& out) : out_(out) {}
  void Print(const JobEvent& event) override;

 private:
  void Line(const std::string& text);
  void DrawProgress(int percent, std::string_view label);
  void EndProgressLine();

  Output& out_;
  // True while the cursor stands behind a bar that has no line end yet.
  bool progressOpen_ = false;
  std::size_t progressWidth_ = 0;  // of the progress line drawn last
};

void TerminalPrinter::Print(const JobEvent& event) {
  std::lock_guard<std::mutex> hold(out_.lock);
  switch (event.kind) {
    case JobEvent::Kind::Log: return Line(ShownText(event.text));
    case JobEvent::Kind::Message: return Line("!! " + ShownText(event.text));
    case JobEvent::Kind::Progress: return DrawProgress(event.number, event.text);
    case JobEvent::Kind::Status:
      // Busy prints nothing and leaves an open progress line as it is.
      if (event.number != STATUS_BUSY) Line(std::string("== ") + StatusWord(event.number));
      return;                            // the log already says that a job has started
    case JobEvent::Kind::Error: return;  // the message before it has said what failed
    case JobEvent::Kind::Verify:
    case JobEvent::Kind::Line: return Line(EventLine(event));
  }
}

void TerminalPrinter::Line(const std::string& text) {
  // Ends an open bar first; otherwise the text would be appended to it on the same row.
  EndProgressLine();
  PrintText(out_.file, "%s\n", text.c_str());
  std::fflush(out_.file);
}

void TerminalPrinter::EndProgressLine() {
  if (progressOpen_) WriteText(out_.file, "\n");
  progressOpen_ = false;
  // The next bar starts on a fresh row, with nothing to blank out.
  progressWidth_ = 0;
}

void TerminalPrinter::DrawProgress(int percent, std::string_view label) {
  // One line that fills up, "[#######.............]  37%", one column
  // short of the terminal's width so that it never wraps. The width is asked
  // at each redraw, so that a resized window is followed.
  const std::size_t width = static_cast<std::size_t>(std::max(TerminalColumns(out_.file) - 1, 1));
  // Padding "7%" to the width of "100%" keeps the line's length, and on a narrow window the number
  // of marks, the same from 0 to 100.
  const std::string padded = std::string(label.size() < 4 ? 4 - label.size() : 0, ' ') + std::string(label);
  std::string line = ProgressBar(percent, padded, static_cast<int>(width));
  // Blanks over the end of a longer line drawn before the window got narrower.
  const std::size_t drawn = line.size();
  // A bar of 47 characters followed by a window 12 columns wide gives width 11, where just the
  // 4-character label fits; it is filled up to min(47, 11) = 11. Going beyond the width would wrap
  // the line.
  if (line.size() < std::min(progressWidth_, width)) line.resize(std::min(progressWidth_, width), ' ');
  PrintText(out_.file, "\r%s", line.c_str());
  std::fflush(out_.file);
  progressWidth_ = drawn;
  progressOpen_ = true;
}

}  // namespace

std::string EventLine(const JobEvent& event) {
  switch (event.kind) {
    case JobEvent::Kind::Log: return "[log] " + ShownText(event.text);
    case JobEvent::Kind::Message: return "[message] " + ShownText(event.text);
    case JobEvent::Kind::Progress: return "[progress] " + ShownText(event.text);
    case JobEvent::Kind::Status: return std::string("[status] ") + StatusWord(event.number);
    // The keyword must not be null here, as it is appended to a string. CliWindow::ReportFailure
    // puts KEYWORD_FAILED in place of a missing one.
    case JobEvent::Kind::Error: return std::string("[error] ") + event.keyword;
    case JobEvent::Kind::Verify: return "[verify] " + ShownText(VerifyText(event));
    case JobEvent::Kind::Line: return ShownText(event.text);
  }
  return {};
}

std::string JsonString(std::string_view text) {
  // The loop below escapes quotes, backslashes and two line separators, and so relies on ShownText
  // to leave no raw control characters.
  const std::string shown = ShownText(text);
  std::string json = "\"";
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const char c = shown[i];
    // U+2028 and U+2029 are JSON's but end a line for some readers.
    if (shown.compare(i, 2, "\xE2\x80") == 0 && i + 2 < shown.size() &&
        (shown[i + 2] == '\xA8' || shown[i + 2] == '\xA9')) {
      json += shown[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      // With the loop's own step this passes all three bytes of the character.
      i += 2;
      continue;
    }
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  return json + "\"";
}

std::string EventJson(const JobEvent& event, std::string_view port) {
  std::string json = "{\"kind\":";
  // Puts a comma first, so the kind must be written before any field. `value` must already be
  // JSON: a number, or a string from JsonString.
  const auto field = [&json](const char* name, const std::string& value) {
    json += std::string(",\"") + name + "\":" + value;
  };
  std::string_view tag, text;
  switch (event.kind) {
    case JobEvent::Kind::Log: json += "\"log\""; break;
    case JobEvent::Kind::Message: json += "\"message\""; break;
    case JobEvent::Kind::Progress: json += "\"progress\""; break;
    case JobEvent::Kind::Status: json += "\"status\""; break;
    case JobEvent::Kind::Error: json += "\"error\""; break;
    case JobEvent::Kind::Verify: json += "\"verify\""; break;
    case JobEvent::Kind::Line:
      // An explicit tag keeps the text whole, even when it begins with a bracket; without one the
      // tag is cut off the text.
      if (event.tag) tag = event.tag, text = event.text;
      else SplitTag(event.text, tag, text);
      json += JsonString(tag);
      break;
  }
  // Written between the two switches, so that the port follows the kind in every sort of event.
  if (!port.empty()) field("port", JsonString(port));
  switch (event.kind) {
    case JobEvent::Kind::Log:
    case JobEvent::Kind::Message:
    case JobEvent::Kind::Error:
      if (!event.text.empty()) field("text", JsonString(event.text));
      if (event.keyword) field("keyword", JsonString(event.keyword));
      break;
    case JobEvent::Kind::Progress: field("percent", std::to_string(event.number)); break;
    case JobEvent::Kind::Status: field("status", JsonString(StatusWord(event.number))); break;
    case JobEvent::Kind::Verify:
      field("text", JsonString(VerifyText(event)));
      field("address", std::to_string(event.address));
      break;
    case JobEvent::Kind::Line: field("text", JsonString(text)); break;
  }
  return json + "}";
}

void PrintExitJson(Output& out, int status, std::string_view problem) {
  std::string json = "{\"kind\":\"exit\",\"exit\":" + std::to_string(status);
  if (!problem.empty()) json += ",\"text\":" + JsonString(problem);
  Write(out, json + "}");
}

std::unique_ptr<EventSink> MakePrinter(Output& out, std::string port) {
  switch (out.mode) {
    case OutputMode::Json: return std::make_unique<JsonPrinter>(out, std::move(port));
    case OutputMode::Terminal:
      // The terminal form has no place for a port and redraws a single bar, so a job with a port
      // gets prefixed lines instead.
      if (port.empty()) return std::make_unique<TerminalPrinter>(out);
      [[fallthrough]];
    case OutputMode::Lines: break;
  }
  return std::make_unique<LinePrinter>(out, std::move(port));
}
