#include "app/qt/message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>
#include <algorithm>

#include "app/qt/dialog_template.h"

int MessageBoxMinimumWidth(const QString& caption) {
  // The caption in the title bar's font, with room for the window's icon and
  // its close button on either side, as a window manager draws them.
  const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
  const int icon = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
  // Measured apart from the window manager's own title font, which may be
  // wider: never below the width at which a short caption still shows whole
  // under a real window manager.
  return std::max(MESSAGE_BOX_LEAST_WIDTH, title.horizontalAdvance(caption) + 4 * std::max(icon, title.height()));
}

void ShowMessageBox(QWidget* owner, const QString& caption, std::string_view text) {
  QMessageBox box(QMessageBox::NoIcon, caption, FromSystemText(text), QMessageBox::Ok, owner);
  // The box sizes itself to its text alone; a strut as wide as the caption
  // keeps a short text from cutting the caption off.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(MessageBoxMinimumWidth(caption), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  box.exec();
}
