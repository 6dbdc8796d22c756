/*
 * Builds one small dialog from a constant template and checks the Qt widgets that come out: their
 * size, place, kind, behaviour, visibility and tab order. The fixture builds a fresh dialog for
 * every test that uses it, so a test may show it or change texts without touching the others.
 * Expected geometry is computed from the dialog font's base units, because pixel sizes depend on
 * the fonts installed. The last test needs no dialog and checks only the conversion of system
 * text.
 */
#include "app/qt/dialog_template.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QValidator>

namespace {

// One control of each kind the templates use.
constexpr ControlTemplate KINDS[] = {
    {-1, "STATIC", "右：", 2, 2, 30, 8, 0x50020002},     // SS_RIGHT
    {10, "STATIC", "0%", 40, 2, 30, 8, 0x50020000},      // SS_LEFT
    {11, "EDIT", "", 2, 12, 60, 14, 0x50810080},         // border, auto h-scroll
    {12, "EDIT", "", 2, 28, 60, 14, 0x50812080},         // ES_NUMBER
    {13, "EDIT", "", 2, 44, 90, 40, 0x50B108C4},         // the log: read-only, both bars
    {14, "EDIT", "", 2, 86, 90, 30, 0x40A10004},         // hidden, v-bar only, wraps
    {15, "BUTTON", "按钮", 70, 12, 40, 14, 0x50010000},  // push button
    {16, "BUTTON", "检查", 70, 28, 50, 10, 0x50010003},  // auto check box
    {17, "BUTTON", "", 100, 44, 20, 20, 0x5001000B},     // owner-drawn
    {18, "BUTTON", "关", 100, 70, 20, 14, 0x58010000},   // WS_DISABLED
};
constexpr DialogTemplate KINDS_DIALOG = {1, "Kinds", 130, 120, 9, KINDS};

class DialogTemplateTest : public testing::Test {
 protected:
  // The callback runs while controls is still being initialised and records the id and widget it
  // was asked for, which the tests compare with row 17.
  DialogTemplateTest()
      : controls(BuildDialog(dialog, KINDS_DIALOG, [this](const ControlTemplate& c, QWidget* parent) {
          ownerDrawnId = c.id;
          ownerDrawn = new QWidget(parent);
          return ownerDrawn;
        })) {}
  template <class W>
  W* As(int id) {
    // Null for an unknown id as well as for a widget of another class, so one ASSERT_NE covers
    // both.
    return qobject_cast<W*>(controls.Control(id));
  }

  // The order of these members matters: controls comes last because its initialiser uses dialog
  // and the callback writes the two fields between. Declared after controls, those fields would be
  // reset to 0 and nullptr once the callback had set them.
  QDialog dialog;
  int ownerDrawnId = 0;
  QWidget* ownerDrawn = nullptr;
  DialogControls controls;
};

TEST_F(DialogTemplateTest, TheDialogHasTheCaptionFontAndMappedClientSize) {
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Kinds"));
  EXPECT_EQ(dialog.font().pointSize(), 9);
  const DialogBaseUnits units = BaseUnitsOf(DialogFont(KINDS_DIALOG));
  EXPECT_EQ(dialog.minimumSize(), MapDialogSize(units, 130, 120));
  EXPECT_EQ(dialog.maximumSize(), MapDialogSize(units, 130, 120));
}

TEST_F(DialogTemplateTest, EveryControlSitsAtItsMappedRectangleInTemplateOrder) {
  const DialogBaseUnits units = BaseUnitsOf(DialogFont(KINDS_DIALOG));
  // Must stop the test on a mismatch, since the loop indexes both lists with the same i.
  ASSERT_EQ(controls.InOrder().size(), std::size(KINDS));
  for (std::size_t i = 0; i < std::size(KINDS); ++i) {
    const ControlTemplate& c = KINDS[i];
    EXPECT_EQ(controls.InOrder()[i]->geometry(), MapDialogRect(units, c.x, c.y, c.cx, c.cy)) << c.id;
    EXPECT_EQ(controls.InOrder()[i]->parentWidget(), &dialog);
    if (c.id != IDC_STATIC) {
      EXPECT_EQ(controls.Control(c.id), controls.InOrder()[i]) << c.id;
    }
  }
  // The static label exists in the ordered list but can't be found by its id; only its position
  // reaches it.
  EXPECT_EQ(controls.Control(IDC_STATIC), nullptr);
  EXPECT_EQ(controls.Control(99), nullptr);
}

TEST_F(DialogTemplateTest, StylesChooseTheWidgetAndItsBehaviour) {
  auto* right = qobject_cast<QLabel*>(controls.InOrder()[0]);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->alignment(), Qt::AlignRight | Qt::AlignTop);
  EXPECT_EQ(right->text(), QStringLiteral("右："));
  ASSERT_NE(As<QLabel>(10), nullptr);
  EXPECT_EQ(As<QLabel>(10)->alignment(), Qt::AlignLeft | Qt::AlignTop);

  ASSERT_NE(As<QLineEdit>(11), nullptr);
  EXPECT_TRUE(As<QLineEdit>(11)->hasFrame());
  EXPECT_FALSE(As<QLineEdit>(11)->isReadOnly());
  EXPECT_EQ(As<QLineEdit>(11)->validator(), nullptr);
  ASSERT_NE(As<QLineEdit>(12), nullptr);
  ASSERT_NE(As<QLineEdit>(12)->validator(), nullptr);
  QString digits = QStringLiteral("0123"), letters = QStringLiteral("12a");
  int at = 0;
  EXPECT_EQ(As<QLineEdit>(12)->validator()->validate(digits, at), QValidator::Acceptable);
  // Invalid, not Intermediate, so the line edit refuses the letter as it is typed.
  EXPECT_EQ(As<QLineEdit>(12)->validator()->validate(letters, at), QValidator::Invalid);

  auto* log = As<QPlainTextEdit>(13);
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->isReadOnly());
  EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(log->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_FALSE(log->isUndoRedoEnabled());
  auto* wrapping = As<QPlainTextEdit>(14);
  ASSERT_NE(wrapping, nullptr);
  EXPECT_FALSE(wrapping->isReadOnly());
  // Row 13 has the horizontal scroll bit 0x00100000 and row 14 lacks it (0x50B1... against
  // 0x40A1...); that bit decides both the bar and whether lines wrap.
  EXPECT_EQ(wrapping->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(wrapping->lineWrapMode(), QPlainTextEdit::WidgetWidth);

  ASSERT_NE(As<QPushButton>(15), nullptr);
  // Qt makes push buttons in a dialog auto-default unless told otherwise, and Enter would then
  // press one.
  EXPECT_FALSE(As<QPushButton>(15)->autoDefault());
  EXPECT_FALSE(As<QPushButton>(15)->isDefault());
  ASSERT_NE(As<QCheckBox>(16), nullptr);
  EXPECT_EQ(As<QCheckBox>(16)->text(), QStringLiteral("检查"));
  EXPECT_EQ(ownerDrawnId, 17);
  EXPECT_EQ(controls.Control(17), ownerDrawn);
}

TEST_F(DialogTemplateTest, VisibilityEnablingAndTabOrderFollowTheStyles) {
  // isVisible() is false for every child of a hidden dialog, so it has to be shown first.
  dialog.show();
  for (const ControlTemplate& c : KINDS) {
    if (c.id == IDC_STATIC) continue;
    EXPECT_EQ(controls.Control(c.id)->isVisible(), (c.style & WS_VISIBLE) != 0) << c.id;
    EXPECT_EQ(controls.Control(c.id)->isEnabled(), (c.style & WS_DISABLED) == 0) << c.id;
  }
  // The tab stops in template order: 11, 12, 13, 14 (hidden), 15, 16, 17, 18.
  const int tabStops[] = {11, 12, 13, 14, 15, 16, 17, 18};
  for (std::size_t i = 0; i + 1 < std::size(tabStops); ++i) {
    // Widgets that take no focus are skipped, while hidden 14 and disabled 18 still count. The
    // chain is a ring, so the walk also ends at the dialog.
    QWidget* next = controls.Control(tabStops[i])->nextInFocusChain();
    while (next->focusPolicy() == Qt::NoFocus && next != &dialog) next = next->nextInFocusChain();
    EXPECT_EQ(next, controls.Control(tabStops[i + 1])) << tabStops[i];
  }
  dialog.hide();
}

TEST_F(DialogTemplateTest, ControlTextsReadAndWriteLikeWindowTexts) {
  for (int id : {10, 11, 13, 15, 16}) {
    EXPECT_TRUE(SetControlTextOf(controls.Control(id), QStringLiteral("第2行\n文本"))) << id;
    EXPECT_EQ(ControlTextOf(controls.Control(id)), QStringLiteral("第2行\n文本")) << id;
  }
  EXPECT_FALSE(SetControlTextOf(ownerDrawn, QStringLiteral("x")));
  EXPECT_EQ(ControlTextOf(ownerDrawn), QString());
}

TEST(FromSystemText, TurnsCrLfIntoLineFeedsAndKeepsTheRest) {
  EXPECT_EQ(FromSystemText("第3行\r\n\r\n"), QStringLiteral("第3行\n\n"));
  EXPECT_EQ(FromSystemText("a\rb\nc"), QStringLiteral("a\rb\nc"));
  // The explicit length 3 carries the text past its zero byte; a plain literal would end after
  // "x".
  EXPECT_EQ(FromSystemText(std::string_view("x\0y", 3)), QString::fromUtf8("x\0y", 3));
}

}  // namespace
