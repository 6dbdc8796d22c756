// Quenlar: the loader's dialog on Qt.
#include "app/qt/dialog_program.h"
#include "link/hid_link.h"
#include "loader/ui/qt/quenlar_dialog.h"

int main(int argc, char** argv) {
  const DialogProgram program{QUENLAR_PROGRAM_NAME, "quenlar", LOADER_PROFILE, false};
  return RunDialogProgram(argc, argv, program, [] {
    CQuenlarDlg dialog;
    SetMainWindow(&dialog.WorkersWindow());
    dialog.exec();
    SetMainWindow(nullptr);
  });
}
