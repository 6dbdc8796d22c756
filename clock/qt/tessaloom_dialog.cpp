/*
 * Builds the dialog's widgets from the template and passes clicks on "UpdateTime" to the
 * ClockDialog handler, whose job sends its messages back through the job window to be shown as
 * boxes. Enter is routed to reject(), which keeps the dialog open while a job runs.
 */
#include "clock/qt/tessaloom_dialog.h"

#include <QAbstractButton>
#include <QKeyEvent>

#include "app/qt/message_box.h"
#include "app/qt/program_icon.h"
#include "clock/qt/clock_template.h"

CTessaloomDlg::CTessaloomDlg(hid::Platform& platform, std::function<void(const std::string&)> trace)
    : controls_(BuildDialog(*this, CLOCK_DIALOG_TEMPLATE)),
      jobWindow_(*this, this),
      handlers_(jobWindow_, platform, std::move(trace)),
      deferredClose_(
          *this, [this] { return handlers_.JobRunning(); }, [this] { handlers_.WaitForJob(); }) {
  auto* button = qobject_cast<QAbstractButton*>(Control(IDC_UPDATE_TIME_BUTTON));
  connect(button, &QAbstractButton::clicked, this, [this] { OnUpdateTime(); });
  OnInitDialog();
}

void CTessaloomDlg::OnInitDialog() {
  setWindowIcon(ProgramIcon("tessaloom"));
  setWindowTitle(QString::fromUtf8(CLOCK_DIALOG_TITLE));  // replaces the template's caption
}

void CTessaloomDlg::OnUpdateTime() { handlers_.OnUpdateTime(); }

void CTessaloomDlg::OnShowMessage(std::string_view text) {
  ShowMessageBox(this, QString::fromUtf8(TESSALOOM_PROGRAM_NAME), text);
}

void CTessaloomDlg::ShowUnownedMessage(std::string_view text) {
  ShowMessageBox(nullptr, QString::fromUtf8(TESSALOOM_PROGRAM_NAME), text);
}

void CTessaloomDlg::keyPressEvent(QKeyEvent* event) {
  // Return on the main keys comes without a modifier, Enter on the number pad with KeypadModifier,
  // so both are accepted. With Shift or Ctrl held the key goes on to QDialog.
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      reject();  // OnOK ends the dialog as OnCancel does
      return;
    }
  }
  QDialog::keyPressEvent(event);
}

void CTessaloomDlg::reject() {
  if (deferredClose_.Defer()) return;
  QDialog::reject();
}
