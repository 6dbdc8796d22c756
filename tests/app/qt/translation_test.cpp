// Qt's own texts on a Chinese desktop: CTest runs this with
// LANG=zh_CN.UTF-8, and the programs load Qt's translations as they start,
// so the message boxes and the file picker show Chinese buttons as the
// system's dialogs do on Windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>

#include "app/qt/message_box.h"
#include "app/qt/qt_translations.h"
#include "link/scanner_link.h"
#include "loader/ui/qt/quenlar_dialog.h"
#include "qt_test_support.h"

namespace {

// The buttons' texts without their mnemonic ("打开(&O)" is "打开(O)").
QStringList ButtonTexts(QWidget* window) {
  QStringList texts;
  for (QPushButton* button : window->findChildren<QPushButton*>())
    if (button->isVisible()) texts << button->text().remove(QLatin1Char('&'));
  return texts;
}

bool HasTextStartingWith(const QStringList& texts, const QString& start) {
  for (const QString& text : texts)
    if (text.startsWith(start)) return true;
  return false;
}

class ChineseDesktop : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(QLocale().name(), QStringLiteral("zh_CN")) << "to be run with LANG=zh_CN.UTF-8";
    ASSERT_TRUE(InstallQtTranslations(*QCoreApplication::instance()))
        << "no Qt translations for zh_CN (package qt6-translations-l10n)";
  }
};

TEST_F(ChineseDesktop, MessageBoxSaysQueDing) {
  QStringList buttons;
  MessageBoxAnswerer answerer;
  answerer.BeforeAnswer([&](const SeenBox&) {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) buttons = ButtonTexts(box);
  });
  ShowMessageBox(nullptr, QStringLiteral("Quenlar"), "烧录超时!");
  EXPECT_EQ(buttons, QStringList{QStringLiteral("确定")});
}

TEST_F(ChineseDesktop, LoadersFilePickerSaysOpenAndCancelInChinese) {
  auto scanner = InstallVirtualScanner("loading");
  CQuenlarDlg dialog(*scanner);
  dialog.show();
  QStringList buttons;
  QTimer answer;
  answer.setInterval(5);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!picker || !buttons.isEmpty()) return;
    buttons = ButtonTexts(picker);
    SaveScreenshot(*picker, QStringLiteral("quenlar-picker-zh_CN"));
    picker->reject();
  });
  answer.start();
  static_cast<QPushButton*>(dialog.Control(IDC_BROWSE_BUTTON))->click();
  answer.stop();
  EXPECT_TRUE(HasTextStartingWith(buttons, QStringLiteral("打开"))) << buttons.join(u'|').toStdString();
  EXPECT_TRUE(HasTextStartingWith(buttons, QStringLiteral("取消"))) << buttons.join(u'|').toStdString();
}

}  // namespace
