// Quenlar: the loader's dialog on Qt.
#include "app/qt/dialog_program.h"
#include "loader/ui/qt/quenlar_dialog.h"

int main(int argc, char** argv) {
  const DialogProgram program{QUENLAR_PROGRAM_NAME, "quenlar", false, true};
  return RunDialogProgram(argc, argv, program, [](const std::string& file, DeviceSession& session) {
    CQuenlarDlg dialog(session.Platform(), session.LinkTrace());
    // A list given on the command line ("Open with") stands in the file field, as if picked.
    if (!file.empty()) dialog.OpenListNamed(file);
    dialog.exec();
  });
}
