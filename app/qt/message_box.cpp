#include "app/qt/message_box.h"

#include <QMessageBox>

#include "app/qt/dialog_template.h"

void ShowMessageBox(QWidget* owner, const QString& caption, std::string_view text) {
  QMessageBox box(QMessageBox::NoIcon, caption, FromSystemText(text), QMessageBox::Ok, owner);
  box.exec();
}
