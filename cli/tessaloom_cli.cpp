// tessaloom-cli: sends the computer's local time to the scanner, once.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_window.h"
#include "app/device_session.h"
#include "cli/usage.h"
#include "cli/utf8_args.h"
#include "clock/set_time.h"
#include "link/hid_link.h"

namespace {

int Run(std::vector<std::string> args) {
  const usage::Program& program = usage::TessaloomCli();
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("%s\n", usage::VersionLine(program).c_str());
    return 0;
  }
  DeviceChoice choice;
  std::string error;
  if (!TakeDeviceOptions(args, choice, error) || !args.empty()) {
    if (!args.empty() && (args[0] == "-h" || args[0] == "--help")) {
      std::fputs(usage::UsageText(program).c_str(), stdout);
      return 0;
    }
    std::fprintf(stderr, "tessaloom-cli: %s\n%s", error.empty() ? ("unknown argument " + args[0]).c_str() : error.c_str(),
                 usage::UsageText(program).c_str());
    return 2;
  }
  CliWindow window(stdout, StdoutIsTerminal());
  DeviceSession session;
  if (!session.Open(choice, window.Lines(), error)) {
    std::fprintf(stderr, "tessaloom-cli: %s\n", error.c_str());
    return 1;
  }
  ResetLink(CLOCK_PROFILE);
  SetMainWindow(&window);
  g_setTimeRunning = true;
  UpdateTimeThread(nullptr);
  ShutDownLink();
  session.Close(true);
  return window.MessagesShown() == 0 ? 0 : 1;
}

}  // namespace

QUENLAR_MAIN(Run)
