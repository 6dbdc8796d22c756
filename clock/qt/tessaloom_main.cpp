// Tessaloom: the clock tool's dialog on Qt.
#include "app/qt/dialog_program.h"
#include "clock/qt/vostrel_dialog.h"
#include "link/hid_link.h"

int main(int argc, char** argv) {
  const DialogProgram program{TESSALOOM_PROGRAM_NAME, "tessaloom", CLOCK_PROFILE, true};
  return RunDialogProgram(argc, argv, program, [](const std::string&) {
    CVostrelDlg dialog;
    SetMainWindow(&dialog.WorkersWindow());
    dialog.exec();
    SetMainWindow(nullptr);
  });
}
