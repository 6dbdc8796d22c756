#include "app/qt/dialog_program.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/device_session.h"
#include "link/hid_link.h"
#include "link/messages.h"

namespace {

void PrintUsage(std::FILE* out, const DialogProgram& program) {
  std::fprintf(out,
               "usage: %s [--virtual[=OPTIONS]] [--device PATH] [Qt options]\n"
               "\n"
               "Without a device option every hidraw interface is searched for the scanner.\n"
               "OPTIONS are the virtual scanner's, as `quenlar-cli --help` lists them; add\n"
               "`realtime` to see a job take its time.\n",
               program.command);
}

}  // namespace

int RunDialogProgram(int& argc, char** argv, const DialogProgram& program,
                     const std::function<void()>& runDialog) {
  // Help needs no display, so it comes before the application.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      PrintUsage(stdout, program);
      return EXIT_DONE;
    }
  QApplication application(argc, argv);  // takes its own options out of argv
  QApplication::setApplicationName(QString::fromUtf8(program.name));

  std::vector<std::string> args(argv + 1, argv + argc);
  DeviceChoice choice;
  std::string error;
  if (!TakeDeviceOptions(args, choice, error) || !args.empty()) {
    std::fprintf(stderr, "%s: %s\n", program.command,
                 error.empty() ? ("unknown argument " + args[0]).c_str() : error.c_str());
    PrintUsage(stderr, program);
    return EXIT_USAGE;
  }

  // The virtual scanner's trace and summary lines go to standard error.
  DeviceSession session;
  if (!session.Open(choice, LinesTo(stderr), error)) {
    std::fprintf(stderr, "%s: %s\n", program.command, error.c_str());
    return EXIT_FAILED;
  }
  ResetLink(program.profile);
  runDialog();
  ShutDownLink();
  session.Close(program.clockLine);
  return 0;
}
