// tessaloom-cli: sends the computer's local time to the scanner, once.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_window.h"
#include "app/device_session.h"
#include "cli/utf8_args.h"
#include "clock/set_time.h"
#include "link/hid_link.h"

namespace {

constexpr char USAGE[] =
    "usage: tessaloom-cli [--virtual[=OPTIONS]] [--device PATH]\n"
    "\n"
    "Sets the scanner's clock to the computer's local time. Success is silent;\n"
    "every failure is shown as a message. Exit status: 0 set, 1 a message was\n"
    "shown, 2 wrong usage. OPTIONS are the virtual scanner's (see quenlar-cli).\n";

int Run(std::vector<std::string> args) {
  DeviceChoice choice;
  std::string error;
  if (!TakeDeviceOptions(args, choice, error) || !args.empty()) {
    if (!args.empty() && (args[0] == "-h" || args[0] == "--help")) {
      std::fputs(USAGE, stdout);
      return 0;
    }
    std::fprintf(stderr, "tessaloom-cli: %s\n%s", error.empty() ? ("unknown argument " + args[0]).c_str() : error.c_str(), USAGE);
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
