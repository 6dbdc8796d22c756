// tessaloom-cli's one command: sends the computer's local time to the
// scanner, once.
#include <cstdio>
#include <string>

#include "app/device_session.h"
#include "cli/cli_window.h"
#include "cli/command.h"
#include "clock/set_time.h"
#include "link/scanner_link.h"
#include "link/messages.h"

namespace {

CommandResult SetClock(const ParsedOptions& parsed) {
  DeviceChoice choice;
  std::string error;
  // Wrong options are answered before the window exists and before the session is opened.
  if (!DeviceChoiceFrom(parsed, choice, error)) return CommandResult::WrongUsage(error);
  Output out(stdout, OutputModeOf(parsed));
  CliWindow window(out);
  const bool terminal = window.Terminal();
  DeviceSession session;
  if (!session.Open(choice, window.Lines(), error)) return CommandResult::Failed(error);
  // Asked only once the session is open, and before a link is made, so a refusal comes before the
  // clock job starts.
  const std::string several = session.SeveralScannersProblem(choice);
  if (!several.empty()) return CommandResult::Refused(several);
  // Handed to SetScannerTime and read again below, so the line printed shows the time the job
  // used.
  hid::LocalTime set;
  JobResult done;
  {
    // The link works on the session's platform, so this block ends its life before session.Close
    // below.
    ScannerLink link(session.Platform(), CLOCK_PROFILE, window);
    link.SetTrace(session.LinkTrace());
    done = SetScannerTime(link, set);
  }
  const bool failed = !done.IsDone();
  if (failed) {
    window.ReportFailure();
  } else {
    // With a four-digit year the longer form, "clock set to 2024-05-06 07:08:09", takes 32
    // characters, and snprintf cuts off whatever would pass the buffer.
    char line[64];
    std::snprintf(line, sizeof line,
                  terminal ? "clock set to %04d-%02d-%02d %02d:%02d:%02d" : "[clock] %04d-%02d-%02dT%02d:%02d:%02d",
                  set.year, set.month, set.day, set.hour, set.minute, set.second);
    window.PrintLine(line);
  }
  // A failing Close decides the result even after the clock was set, and its error replaces the
  // job's own outcome.
  if (!session.Close(true, &error)) return CommandResult::Failed(error);
  return CommandResult::DoneIf(!failed);
}

}  // namespace

// The one command has an empty name, so it runs without a command word. The static is built on the
// first call and keeps one address, by which usage_docs.cpp tells programs apart.
const usage::Program& usage::TessaloomCli() {
  static const Program program = {
      "tessaloom-cli",
      "set the scanner's clock to the computer's local time",
      "Sends the computer's local time to the scanner, once, and prints the time it set (as "
      "[clock] YYYY-MM-DDTHH:MM:SS when standard output is not a terminal). Every "
      "failure is shown as a message. Without DEVICE the scanner found on the native HID stack "
      "is taken; with two or more attached it refuses and lists their ports: pick one with "
      "--port.",
      {
          {"", "", "set the scanner's clock", {}, true, SetClock},
      },
      {
          {"EXIT STATUS", "0 set, 1 a message was shown or the output could not be written, 2 wrong usage.", true},
      },
  };
  return program;
}
