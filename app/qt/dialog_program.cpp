/*
 * Takes a dialog program from its arguments to its exit code. Help and version are answered first;
 * then Qt removes its own options, and the rest become a DeviceChoice and perhaps a file. A
 * DeviceSession is opened on that choice, lent to runDialog and closed once the dialog has
 * returned.
 */
#include "app/qt/dialog_program.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/device_session.h"
#include "app/qt/qt_translations.h"
#include "format/shown_text.h"
#include "link/messages.h"
#include "version.h"

namespace {

void PrintUsage(std::FILE* out, const DialogProgram& program) {
  std::fprintf(out,
               "usage: %s [--virtual[=OPTIONS]] [--device PATH] [Qt options]%s\n"
               "       %s --version\n"
               "\n"
               "Without a device option every hidraw interface is searched for the scanner.\n"
               "OPTIONS are the virtual scanner's, as `quenlar-cli --help` lists them; add\n"
               "`realtime` to see a job take its time.\n",
               program.command, program.takesFile ? " [LIST]" : "", program.command);
}

}  // namespace

bool TakeDialogArguments(const DialogProgram& program, std::vector<std::string> args, DeviceChoice& choice,
                         std::string& file, std::string& error) {
  if (!TakeDeviceOptions(args, choice, error)) return false;
  // What a file manager passes for "Open with": the one file.
  if (program.takesFile && args.size() == 1 && !args[0].empty() && args[0][0] != '-') {
    // Device options are gone by now, so `--trace a.txt` also arrives here as one operand.
    file = args[0];
    return true;
  }
  if (args.empty()) return true;
  // Names only the first leftover: for `a.txt b.txt` the message is about `a.txt`.
  error = "unknown argument " + args[0];
  return false;
}

int RunDialogProgram(int& argc, char** argv, const DialogProgram& program,
                     const std::function<void(const std::string& file, DeviceSession& session)>& runDialog) {
  // Help and the version need no display, so they come before the application.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", program.command, QUENLAR_VERSION);
    return EXIT_DONE;
  }
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      PrintUsage(stdout, program);
      return EXIT_DONE;
    }
  // QApplication keeps a reference to argc, so argc and argv must outlive it; this is why argc is
  // passed in by reference.
  QApplication application(argc, argv);  // takes its own options out of argv
  QApplication::setApplicationName(QString::fromUtf8(program.name));
  InstallQtTranslations(application);

  // Copied only after QApplication has shortened argv, or Qt's options would be refused as unknown
  // arguments.
  std::vector<std::string> args(argv + 1, argv + argc);
  DeviceChoice choice;
  std::string file, error;
  if (!TakeDialogArguments(program, args, choice, file, error)) {
    std::fprintf(stderr, "%s: %s\n", program.command, ShownText(error).c_str());
    PrintUsage(stderr, program);
    return EXIT_USAGE;
  }
  choice.virtualOptions.wallClock = true;  // the user's clock; the waits stay virtual

  // The virtual scanner's trace and summary lines go to standard error.
  DeviceSession session;
  if (!session.Open(choice, LinesTo(stderr), error)) {
    std::fprintf(stderr, "%s: %s\n", program.command, ShownText(error).c_str());
    return EXIT_FAILED;
  }
  runDialog(file, session);
  // Called explicitly because the destructor would leave out the clock line. No error string is
  // passed, so a failed save becomes a line on standard error.
  session.Close(program.clockLine);
  return 0;
}
