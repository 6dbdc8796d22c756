// Tessaloom: the clock tool's dialog on Qt.
#include "app/qt/dialog_program.h"
#include "clock/qt/tessaloom_dialog.h"

int main(int argc, char** argv) {
  const DialogProgram program{TESSALOOM_PROGRAM_NAME, "tessaloom", true};
  return RunDialogProgram(argc, argv, program, [](const std::string&, DeviceSession& session) {
    CTessaloomDlg dialog(session.Platform(), session.LinkTrace());
    // exec() returns only once the dialog has closed, so the dialog is destroyed before this
    // callback returns and never outlives it.
    dialog.exec();
  });
}
