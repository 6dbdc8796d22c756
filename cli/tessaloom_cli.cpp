// tessaloom-cli: sends the computer's local time to the scanner, once.
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/device_session.h"
#include "cli/cli_window.h"
#include "cli/shown_text.h"
#include "cli/usage.h"
#include "cli/utf8_args.h"
#include "clock/set_time.h"
#include "link/hid_link.h"
#include "link/messages.h"

namespace {

constexpr char PROGRAM[] = "tessaloom-cli";

int Run(std::vector<std::string> args) {
  const usage::Program& program = usage::TessaloomCli();
  ParsedOptions parsed;
  std::string error;
  bool ok = ParseOptions(args, DEVICE_OPTION_DEFS, parsed, error);
  if (parsed.help) {
    std::fputs(usage::UsageText(program).c_str(), stdout);
    return EXIT_DONE;
  }
  if (parsed.version) {
    std::printf("%s\n", usage::VersionLine(program).c_str());
    return EXIT_DONE;
  }
  if (ok && !parsed.operands.empty()) {
    ok = false;
    error = "unknown argument " + parsed.operands[0];
  }
  DeviceChoice choice;
  if (!ok || !DeviceChoiceFrom(parsed, choice, error)) {
    SayProblem(PROGRAM, error);
    std::fputs(usage::UsageText(program).c_str(), stderr);
    return EXIT_USAGE;
  }
  const bool terminal = StdoutIsTerminal();
  CliWindow window(stdout, terminal);
  DeviceSession session;
  if (!session.Open(choice, window.Lines(), error)) {
    SayProblem(PROGRAM, error);
    return EXIT_FAILED;
  }
  const std::string several = session.SeveralScannersProblem(choice);
  if (!several.empty()) {
    std::fprintf(stderr, "tessaloom-cli: %s\n", ShownLines(several).c_str());
    return EXIT_USAGE;
  }
  ResetLink(CLOCK_PROFILE);
  SetMainWindow(&window);
  const TimeSet done = SetScannerTime();
  ShutDownLink();
  const bool failed = done.result != TimeSetResult::Set;
  if (failed) {
    window.ReportFailure();
  } else {
    const hid::LocalTime& set = done.time;
    char line[64];
    std::snprintf(line, sizeof line,
                  terminal ? "clock set to %04d-%02d-%02d %02d:%02d:%02d" : "[clock] %04d-%02d-%02dT%02d:%02d:%02d",
                  set.year, set.month, set.day, set.hour, set.minute, set.second);
    window.PrintLine(line);
  }
  if (!session.Close(true, &error)) {
    SayProblem(PROGRAM, error);
    return EXIT_FAILED;
  }
  return failed ? EXIT_FAILED : EXIT_DONE;
}

}  // namespace

QUENLAR_MAIN(Run, PROGRAM)
