// The clock tool's dialog: template 102, its title, the set-time job's
// outcomes in message boxes, clicks during a job, Escape and the close.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/close_pending.h"
#include "clock/set_time.h"
#include "clock/qt/clock_template.h"
#include "clock/qt/tessaloom_dialog.h"
#include "link/scanner_link.h"
#include "support/scanner_fixture.h"
#include "qt_test_support.h"
#include "template_layout.h"

namespace {

// What each row of template 102 (CLOCK_LAYOUT) becomes in Qt.
enum class Kind { Label, LineEdit, TextEdit, Button };
// One expected row: the control's id and the kind of Qt widget it has to be.
struct Widget {
  int id;
  Kind kind;
};
// In the order of CLOCK_LAYOUT.controls. Rows are matched by position, because the two labels
// share the id -1 and could not be told apart by it.
const Widget WIDGETS[] = {
    {IDC_TEXT_EDIT, Kind::TextEdit},
    {IDC_SET_TEXT_BUTTON, Kind::Button},
    {IDC_UPDATE_TIME_BUTTON, Kind::Button},
    {IDC_ROW_EDIT, Kind::LineEdit},
    {IDC_COLUMN_EDIT, Kind::LineEdit},
    {-1, Kind::Label},
    {-1, Kind::Label},
};

// Tests by qobject_cast, so a class derived from the expected one passes too, and a null widget is
// of no kind.
bool IsKind(QWidget* w, Kind kind) {
  switch (kind) {
    case Kind::Label: return qobject_cast<QLabel*>(w) != nullptr;
    case Kind::LineEdit: return qobject_cast<QLineEdit*>(w) != nullptr;
    case Kind::TextEdit: return qobject_cast<QPlainTextEdit*>(w) != nullptr;
    case Kind::Button: return qobject_cast<QPushButton*>(w) != nullptr;
  }
  return false;
}

// Runs the dialog against the virtual scanner that the base fixture holds. The dialog keeps
// working with that scanner, so it is made after it and destroyed before it.
class TessaloomDialogTest : public ScannerFixture {
 protected:
  void Start(const std::string& options) {
    ScannerFixture::Start(options, CLOCK_PROFILE);
    dialog = std::make_unique<CTessaloomDlg>(*scanner_);
    dialog->show();
  }
  // Waits with the event loop running until a job has ended, so that neither the dialog nor the
  // scanner goes away under it. Tests that loop over cases call this themselves after each one,
  // and gtest calls it once more at the end; the dialog is null by then, hence the check.
  void TearDown() override {
    if (dialog) RunUntil([this] { return !dialog->JobRunning(); });
    dialog.reset();
    ScannerFixture::TearDown();
  }
  QPushButton* UpdateTime() { return qobject_cast<QPushButton*>(dialog->Control(IDC_UPDATE_TIME_BUTTON)); }
  // Clicks "UpdateTime" and waits until the job has ended.
  bool RunJob() {
    QTest::mouseClick(UpdateTime(), Qt::LeftButton);
    return RunUntil([this] { return !dialog->JobRunning(); });
  }
  // Counts over all the reports the scanner has recorded since Start, so the number adds up from
  // one job to the next.
  std::size_t TimeReportsSent() {
    std::size_t sent = 0;
    for (const Report& report : scanner_->OutputReports())
      if (report[1] == 'b' || report[1] == 'K') ++sent;
    return sent;
  }

  std::unique_ptr<CTessaloomDlg> dialog;
};

TEST(ClockTemplate, IsTheLayoutOfTheResourceScript) { ExpectTemplateIsLayout(CLOCK_DIALOG_TEMPLATE, CLOCK_LAYOUT); }

TEST_F(TessaloomDialogTest, TemplateHasOneVisibleButtonAndTheHiddenRest) {
  Start("normal");
  const auto& controls = dialog->Controls().InOrder();
  // Both sizes are asserted before the loop, which uses one index for the three lists.
  ASSERT_EQ(controls.size(), CLOCK_LAYOUT.controls.size());
  ASSERT_EQ(std::size(WIDGETS), CLOCK_LAYOUT.controls.size());
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const LayoutControl& e = CLOCK_LAYOUT.controls[i];
    SCOPED_TRACE(std::string("control ") + std::to_string(e.id) + " " + e.text);
    ASSERT_EQ(WIDGETS[i].id, e.id);
    EXPECT_TRUE(IsKind(controls[i], WIDGETS[i].kind));
    EXPECT_EQ(ControlTextOf(controls[i]), QString::fromUtf8(e.text));
    EXPECT_EQ(controls[i]->geometry(), DialogUnitsToPixels(dialog->font(), e.x, e.y, e.cx, e.cy));
    // isVisible() is also false for a child of a window that is not shown, while isHidden() tells
    // whether the control itself is hidden. Start has shown the dialog, so the two have to be
    // opposites here.
    EXPECT_EQ(controls[i]->isVisible(), e.Visible());
    EXPECT_EQ(controls[i]->isHidden(), !e.Visible());
  }
  EXPECT_EQ(dialog->size(), DialogUnitsToPixels(dialog->font(), 0, 0, CLOCK_LAYOUT.cx, CLOCK_LAYOUT.cy).size());
  EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(CLOCK_LAYOUT.title));  // not the template's "Vostrel"
  EXPECT_FALSE(dialog->windowIcon().isNull());
}

TEST_F(TessaloomDialogTest, SetsTheScannersClockSilently) {
  for (const char* mode : {"normal", "direct"}) {
    SCOPED_TRACE(mode);
    Start(std::string(mode) + ",clock=2024-03-05T14:07:09");
    // No box is expected, but the answerer is there all the same: a box that did come up would be
    // recorded and closed instead of blocking the test.
    MessageBoxAnswerer boxes;
    ASSERT_TRUE(RunJob());
    EXPECT_TRUE(boxes.Boxes().empty());
    // 5 March 2024 is a Tuesday, which is day 2 when Sunday counts as 0.
    EXPECT_EQ(scanner_->ClockLine(), "[virtual] clock=2024-03-05T14:07:09 weekday=2");
    EXPECT_TRUE(scanner_->ProtocolErrors().empty());
    // The job has to give back every handle and event it opened; the failing cases below are held
    // to the same.
    EXPECT_EQ(scanner_->OpenHandles(), 0u);
    EXPECT_EQ(scanner_->OpenEvents(), 0u);
    EXPECT_TRUE(UpdateTime()->isEnabled());
    if (std::string(mode) == "normal") {
      EXPECT_FALSE(SaveScreenshot(*dialog, QStringLiteral("tessaloom-after-clock")).isEmpty());
    }
    TearDown();
  }
}

TEST_F(TessaloomDialogTest, FailuresComeUpInOwnedBoxesInOrder) {
  struct Case {
    const char* options;
    std::vector<QString> texts;
  };
  // The texts are the whole list in order, so a missing, extra or swapped box fails. A mute
  // scanner leads to two boxes, for instance, and a stalled one to a single box.
  const Case cases[] = {
      {"absent", {QStringLiteral("未找到设备")}},
      {"loading", {QStringLiteral("未找到设备")}},  // the clock tool knows no loading mode
      {"mute-after=0", {QStringLiteral("烧录超时!"), QStringLiteral("Check failed!")}},
      {"stall-after=0", {QStringLiteral("烧录超时!")}},
      {"unplug-after=0", {QStringLiteral("No equipment found"), QStringLiteral("Check failed!")}},
      // A year the time report cannot carry: refused before anything is sent.
      {"normal,clock=1999-12-31T23:59:59",
       {QStringLiteral("The computer's clock says 1999-12-31 23:59:59; the scanner's clock takes the years 2000 to "
                       "2255. Set the computer's date and time first.")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    Start(c.options);
    MessageBoxAnswerer boxes;
    ASSERT_TRUE(RunJob());
    EXPECT_EQ(boxes.Texts(), c.texts);
    for (const SeenBox& box : boxes.Boxes()) {
      EXPECT_EQ(box.caption, QStringLiteral("Tessaloom"));
      EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
      // Has to be compared before TearDown: the owner is a QPointer and turns null when the dialog
      // is destroyed.
      EXPECT_EQ(box.owner.data(), dialog.get());
      EXPECT_FALSE(box.hasIcon);
      EXPECT_TRUE(box.modal);
    }
    EXPECT_EQ(scanner_->OpenHandles(), 0u);
    EXPECT_EQ(scanner_->OpenEvents(), 0u);
    EXPECT_FALSE(dialog->JobRunning());
    TearDown();
  }
}

TEST_F(TessaloomDialogTest, ClicksDuringAJobStartNoSecondOne) {
  // The latency keeps the job running while the next clicks arrive. RunJob would not do for the
  // first click, as it returns after the job has ended.
  Start("normal,realtime,latency=200");
  QTest::mouseClick(UpdateTime(), Qt::LeftButton);
  ASSERT_TRUE(dialog->JobRunning());
  QTest::mouseClick(UpdateTime(), Qt::LeftButton);
  QTest::mouseClick(UpdateTime(), Qt::LeftButton);
  EXPECT_TRUE(UpdateTime()->isEnabled());  // the button stays enabled all the time
  ASSERT_TRUE(RunUntil([this] { return !dialog->JobRunning(); }));
  // One report for three clicks: the two extra ones were neither run nor queued for later.
  EXPECT_EQ(TimeReportsSent(), 1u);
  // Once it has ended the next click starts a new one.
  ASSERT_TRUE(RunJob());
  EXPECT_EQ(TimeReportsSent(), 2u);
}

// Escape (OnCancel) and Enter (OnOK, on the keyboard or the keypad) close
// the dialog, wherever the focus is; with another modifier Enter does not.
TEST_F(TessaloomDialogTest, EscapeAndEnterCloseTheDialog) {
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool closes;
  } cases[] = {{Qt::Key_Escape, Qt::NoModifier, true},
               {Qt::Key_Return, Qt::NoModifier, true},
               {Qt::Key_Enter, Qt::KeypadModifier, true},
               {Qt::Key_Return, Qt::ControlModifier, false}};
  for (const auto& c : cases) {
    for (bool onButton : {true, false}) {
      SCOPED_TRACE(testing::Message() << "key " << c.key << " modifiers " << c.modifiers.toInt() << " on "
                                      << (onButton ? "the button" : "the dialog"));
      Start("normal");
      // The cast gives both branches of the conditional a common type; a button pointer and a
      // dialog pointer have none of their own.
      QTest::keyClick(onButton ? static_cast<QWidget*>(UpdateTime()) : dialog.get(), c.key, c.modifiers);
      EXPECT_EQ(dialog->isVisible(), !c.closes);
      if (c.closes) {
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
      }
      // Enter in a QDialog normally clicks its default button, which here could set the clock
      // instead of closing.
      EXPECT_FALSE(dialog->JobRunning()) << "the key started a job";
      TearDown();
    }
  }
}

TEST_F(TessaloomDialogTest, EscapeEnterOrCloseDuringAJobWaitForIt) {
  for (const char* way : {"Escape", "Enter", "close box"}) {
    SCOPED_TRACE(way);
    // A std::string, so that the comparisons below look at the text and not at the pointers.
    const std::string how = way;
    Start("normal,realtime,latency=100,clock=2024-03-05T14:07:09");
    QTest::mouseClick(UpdateTime(), Qt::LeftButton);
    ASSERT_TRUE(dialog->JobRunning());
    // Taken before the close is asked for, since the pending close adds its suffix to the title.
    const QString title = dialog->windowTitle();
    if (how == "Escape") QTest::keyClick(UpdateTime(), Qt::Key_Escape);
    else if (how == "Enter") QTest::keyClick(UpdateTime(), Qt::Key_Return);
    else dialog->close();
    // The request has been noted but not carried out: the dialog stays up, marked as closing, and
    // goes away by itself once the job is over.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->ClosePending());
    EXPECT_EQ(dialog->windowTitle(), title + QString::fromUtf8(CLOSE_PENDING_TITLE_SUFFIX)) << "no sign of the close";
    ASSERT_TRUE(RunUntil([this] { return !dialog->isVisible(); }));
    EXPECT_FALSE(dialog->JobRunning());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // The job went to its end: the time reached the scanner.
    EXPECT_EQ(scanner_->ClockLine().rfind("[virtual] clock=2024-03-05T14:07:", 0), 0u) << scanner_->ClockLine();
    TearDown();
  }
}

TEST_F(TessaloomDialogTest, ACloseWhileABoxIsUpWaitsForTheJobsLaterBoxes) {
  Start("unplug-after=0");  // "No equipment found", then "Check failed!"
  MessageBoxAnswerer boxes;
  std::vector<bool> dialogUpAtBox, pendingAtBox;
  boxes.BeforeAnswer([&](const SeenBox&) {
    // The current box is already in the list when the hook runs, so a size of 1 means the first
    // box. The close is asked for there and not again at the second.
    if (boxes.Boxes().size() == 1) dialog->close();
    dialogUpAtBox.push_back(dialog->isVisible());
    pendingAtBox.push_back(dialog->ClosePending());
  });
  QTest::mouseClick(UpdateTime(), Qt::LeftButton);
  // Waits for the dialog to vanish, not just for the job to end, because the postponed close is
  // what is being tested.
  ASSERT_TRUE(RunUntil([this] { return !dialog->isVisible(); }));
  EXPECT_FALSE(dialog->JobRunning());
  EXPECT_EQ(boxes.Texts(),
            (std::vector<QString>{QStringLiteral("No equipment found"), QStringLiteral("Check failed!")}));
  // Both entries are taken after the close request. The second one shows that the dialog was still
  // up, with the close pending, when the job's later box needed it as owner.
  EXPECT_EQ(dialogUpAtBox, (std::vector<bool>{true, true}));
  EXPECT_EQ(pendingAtBox, (std::vector<bool>{true, true}));
  for (const SeenBox& box : boxes.Boxes()) EXPECT_EQ(box.owner.data(), dialog.get());
}

}  // namespace
