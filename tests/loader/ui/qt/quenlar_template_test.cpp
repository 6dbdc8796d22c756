// The loader's dialog as it comes up: template 102's controls, texts and
// places, and its state at start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>

#include "app/qt/program_icon.h"
#include "link/scanner_link.h"
#include "loader/convert/load_job.h"
#include "loader/ui/qt/file_filter.h"
#include "loader/ui/qt/loader_template.h"
#include "loader/ui/qt/quenlar_dialog.h"
#include "loader/ui/qt/status_lamp.h"
#include "support/scanner_fixture.h"
#include "qt_test_support.h"
#include "template_layout.h"

namespace {

// What each row of template 102 (LOADER_LAYOUT) becomes in Qt: the widget's
// kind and, for a static, its alignment.
enum class Kind { Label, LineEdit, Log, Button, CheckBox, Lamp };
// One row per control, paired with LOADER_LAYOUT.controls by position. The alignment is read only
// when the control turns out to be a QLabel, so the other kinds leave it empty.
struct Widget {
  int id;
  Kind kind;
  Qt::Alignment alignment;
};
// Rows must stand in the same order as LOADER_LAYOUT.controls: a control added to the layout needs
// its row at the same index here. Several labels share the id -1, so position is all that tells
// them apart.
const Widget WIDGETS[] = {
    {-1, Kind::Label, Qt::AlignRight},
    {IDC_FILE_EDIT, Kind::LineEdit, {}},
    {IDC_BROWSE_BUTTON, Kind::Button, {}},
    {IDC_LOAD_BUTTON, Kind::Button, {}},
    {IDC_LOG_EDIT, Kind::Log, {}},
    {-1, Kind::Label, Qt::AlignRight},
    {IDC_PROGRESS_LABEL, Kind::Label, Qt::AlignLeft},
    {IDC_CLEAR_LOG_BUTTON, Kind::Button, {}},
    {IDC_STATUS_BUTTON, Kind::Lamp, {}},
    {-1, Kind::Label, Qt::AlignLeft},
    {IDC_ERASE_BUTTON, Kind::Button, {}},
    {IDC_CHECK13, Kind::CheckBox, {}},
};

// The casts also accept subclasses, and a null widget matches no kind. QPushButton and QCheckBox
// do not derive from each other, so neither passes for the other.
bool IsKind(QWidget* w, Kind kind) {
  switch (kind) {
    case Kind::Label: return qobject_cast<QLabel*>(w) != nullptr;
    case Kind::LineEdit: return qobject_cast<QLineEdit*>(w) != nullptr;
    case Kind::Log: return qobject_cast<QPlainTextEdit*>(w) != nullptr;
    case Kind::Button: return qobject_cast<QPushButton*>(w) != nullptr;
    case Kind::CheckBox: return qobject_cast<QCheckBox*>(w) != nullptr;
    // dynamic_cast works from C++ type information, so it does not depend on StatusLamp declaring
    // Q_OBJECT as qobject_cast would.
    case Kind::Lamp: return dynamic_cast<StatusLamp*>(w) != nullptr;
  }
  return false;
}

class QuenlarTemplateTest : public ScannerFixture {
 protected:
  void SetUp() override {
    Start("normal");
    // The dialog is built on scanner(), so Start() has to come first.
    dialog = std::make_unique<CQuenlarDlg>(scanner());
    // isVisible() is false for any child of a window that has not been shown, so the visibility
    // checks need this call.
    dialog->show();
  }
  void TearDown() override {
    // Destroy the dialog before the base fixture is torn down. Left to the member's own
    // destructor, it would outlive TearDown() and the scanner link it was built on could end
    // first.
    dialog.reset();
    ScannerFixture::TearDown();
  }
  std::unique_ptr<CQuenlarDlg> dialog;
};

TEST(LoaderTemplate, IsTheLayoutOfTheResourceScript) { ExpectTemplateIsLayout(LOADER_DIALOG_TEMPLATE, LOADER_LAYOUT); }

TEST_F(QuenlarTemplateTest, ControlsHaveTheTemplatesKindsTextsPlacesAndOrder) {
  const auto& controls = dialog->Controls().InOrder();
  ASSERT_EQ(controls.size(), LOADER_LAYOUT.controls.size());
  // Both sizes are asserted, not just expected, because the loop indexes all three sequences with
  // the same i.
  ASSERT_EQ(std::size(WIDGETS), LOADER_LAYOUT.controls.size());
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const LayoutControl& e = LOADER_LAYOUT.controls[i];
    QWidget* w = controls[i];
    SCOPED_TRACE(std::string("control ") + std::to_string(e.id) + " " + e.text);
    // Stops at the first row out of step, since every later one would be compared with the wrong
    // widget.
    ASSERT_EQ(WIDGETS[i].id, e.id);
    EXPECT_TRUE(IsKind(w, WIDGETS[i].kind));
    // The id -1 is shared, so a lookup by it could not single out one label.
    if (e.id != -1) {
      EXPECT_EQ(dialog->Control(e.id), w);
    }
    EXPECT_EQ(ControlTextOf(w), QString::fromUtf8(e.text));
    EXPECT_EQ(w->geometry(), DialogUnitsToPixels(dialog->font(), e.x, e.y, e.cx, e.cy));
    EXPECT_EQ(w->isVisible(), e.Visible());
    if (auto* label = qobject_cast<QLabel*>(w)) {
      // The mask drops the vertical flags: a QLabel is centred vertically by default, so an
      // unmasked value would not equal plain AlignLeft.
      EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, WIDGETS[i].alignment);
    }
  }
  EXPECT_EQ(dialog->size(), DialogUnitsToPixels(dialog->font(), 0, 0, LOADER_LAYOUT.cx, LOADER_LAYOUT.cy).size());
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());  // not resizable, as the template's frame
  EXPECT_EQ(dialog->font().pointSize(), 9);
}

TEST_F(QuenlarTemplateTest, TheEraseButtonIsThereButHidden) {
  auto* erase = qobject_cast<QPushButton*>(dialog->Control(IDC_ERASE_BUTTON));
  ASSERT_NE(erase, nullptr);
  // isHidden() tells that the button itself is hidden, whereas isVisible() would also be false
  // because of a hidden parent.
  EXPECT_TRUE(erase->isHidden());
  EXPECT_TRUE(erase->isEnabled());
  EXPECT_EQ(erase->text(), QStringLiteral("删除已加载数据"));
}

TEST_F(QuenlarTemplateTest, StartsGreenAtNoughtPercentWithTheCheckOn) {
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Quenlar"));
  EXPECT_FALSE(dialog->windowIcon().isNull());
  // This cast is not checked at run time. It relies on the id belonging to a StatusLamp, which the
  // test of the controls' kinds establishes.
  EXPECT_EQ(static_cast<StatusLamp*>(dialog->Control(IDC_STATUS_BUTTON))->Bitmap(), IDB_STATUS_DONE);
  EXPECT_EQ(ControlTextOf(dialog->Control(IDC_PROGRESS_LABEL)), QStringLiteral("0%"));
  EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog->Control(IDC_CHECK13))->isChecked());
  EXPECT_EQ(ControlTextOf(dialog->Control(IDC_FILE_EDIT)), QString());
  auto* log = qobject_cast<QPlainTextEdit*>(dialog->Control(IDC_LOG_EDIT));
  EXPECT_TRUE(log->toPlainText().isEmpty());
  EXPECT_TRUE(log->isReadOnly());
  EXPECT_EQ(log->maximumBlockCount(), 0);  // no limit
  EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(log->lineWrapMode(), QPlainTextEdit::NoWrap);
  for (int id : {IDC_LOAD_BUTTON, IDC_CHECK13, IDC_BROWSE_BUTTON, IDC_CLEAR_LOG_BUTTON})
    EXPECT_TRUE(dialog->Control(id)->isEnabled()) << id;
}

TEST_F(QuenlarTemplateTest, TabStopsFollowTheTemplateOrder) {
  const int order[] = {1000, 1001, 1002, 1011, 1015, 1016, 1017, 1020};
  // Compares neighbours only: eight ids give seven pairs, and the step from 1020 back round to the
  // start is not checked.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    // The focus chain is circular and holds every widget, including labels that take no focus, so
    // those are stepped over. Only the focus policy counts here, not visibility.
    QWidget* next = dialog->Control(order[i])->nextInFocusChain();
    while (next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
    EXPECT_EQ(next, dialog->Control(order[i + 1])) << order[i];
  }
}

// Run also with QT_SCALE_FACTOR 1.5 and 2 on a 1280x800 screen, where the
// dialog is shrunk to fit and the style's tick box is not.
TEST_F(QuenlarTemplateTest, FitsTheScreenAndShowsTheWholeTickBox) {
  const QScreen* screen = dialog->screen();
  ASSERT_NE(screen, nullptr);
  const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
  // Without the variable the ratio is whatever the platform gives, so there is nothing to compare.
  if (!scale.isEmpty()) {
    EXPECT_DOUBLE_EQ(screen->devicePixelRatio(), scale.toDouble());
  }
  // Both sides are in device-independent pixels: at a scale of 2, a 1280x800 screen leaves at most
  // 640x400 for the dialog.
  EXPECT_LE(dialog->width(), screen->availableSize().width());
  EXPECT_LE(dialog->height(), screen->availableSize().height());

  auto* box = qobject_cast<QCheckBox*>(dialog->Control(IDC_CHECK13));
  ASSERT_NE(box, nullptr);
  QStyleOptionButton option;
  // Copies the box's rectangle, state and font metrics into the option. The style places the
  // indicator from that rectangle, which would otherwise be empty.
  option.initFrom(box);
  const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
  EXPECT_TRUE(box->rect().contains(indicator))
      << "tick box " << indicator.width() << "x" << indicator.height() << " at " << indicator.y() << " in a box "
      << box->height() << " high, font " << dialog->font().pointSizeF() << " pt";
  // Grown, if at all, about the template's middle.
  const auto row = std::find_if(LOADER_LAYOUT.controls.begin(), LOADER_LAYOUT.controls.end(),
                                [](const LayoutControl& c) { return c.id == IDC_CHECK13; });
  // Must hold before row is dereferenced below.
  ASSERT_NE(row, LOADER_LAYOUT.controls.end());
  const QRect mapped = DialogUnitsToPixels(dialog->font(), row->x, row->y, row->cx, row->cy);
  // One pixel of slack for integer centres: a box 10 high at y 20 has its centre at 24, and grown
  // to 13 high at y 19 it has it at 25.
  EXPECT_LE(std::abs(box->geometry().center().y() - mapped.center().y()), 1);
  // Only the height may grow; left edge and width stay exactly as mapped.
  EXPECT_EQ(box->geometry().left(), mapped.left());
  EXPECT_EQ(box->width(), mapped.width());
}

TEST(NameFiltersOf, GivesTheThreeChoicesOfTheFilePicker) {
  EXPECT_EQ(NameFiltersOf(FILE_DIALOG_FILTER),
            (QStringList{QStringLiteral("(*.txt)"), QStringLiteral("(*.fw)"), QStringLiteral("所有文件(*.*)"),
                         QStringLiteral("(*.csv)"), QStringLiteral("(*.xlsx *.ods)")}));
  // Texts without their patterns get them; ';' lists become Qt's blanks.
  EXPECT_EQ(NameFiltersOf("Lists|*.txt;*.tsv|Images (*.bin)|*.bin||"),
            (QStringList{QStringLiteral("Lists (*.txt *.tsv)"), QStringLiteral("Images (*.bin)")}));
  EXPECT_TRUE(NameFiltersOf("").isEmpty());
}

TEST(ProgramIcon, HoldsThePictureInEverySizeItIsDrawnIn) {
  const QIcon icon = ProgramIcon("quenlar");
  QList<int> sides;
  for (const QSize& size : icon.availableSizes()) {
    EXPECT_EQ(size.width(), size.height());
    sides.append(size.width());
  }
  // Sorted so that the order in which the icon reports its sizes does not matter; a missing, extra
  // or repeated size still fails.
  std::sort(sides.begin(), sides.end());
  EXPECT_EQ(sides, (QList<int>{16, 24, 32, 48, 256}));
}

TEST(StatusPicture, IsADiscOfPureColourOnLightGrey) {
  struct Case {
    int bitmap;
    QRgb disc;
  };
  // The last row expects bitmap 0 to give the same yellow disc as IDB_STATUS_BUSY.
  const Case cases[] = {{IDB_STATUS_FAILED, qRgb(0xFF, 0, 0)},
                        {IDB_STATUS_DONE, qRgb(0, 0xFF, 0)},
                        {IDB_STATUS_BUSY, qRgb(0xFF, 0xFF, 0)},
                        {0, qRgb(0xFF, 0xFF, 0)}};
  for (const Case& c : cases) {
    const QImage picture = StatusPicture(c.bitmap);
    EXPECT_EQ(picture.size(), QSize(STATUS_BITMAP_SIZE, STATUS_BITMAP_SIZE));
    EXPECT_EQ(picture.pixel(24, 24), c.disc) << c.bitmap;
    // A point 18 pixels above the middle, so a disc drawn too small fails here, while the corners
    // below catch one that fills the square.
    EXPECT_EQ(picture.pixel(24, 6), c.disc) << c.bitmap;
    EXPECT_EQ(picture.pixel(0, 0), qRgb(0xC0, 0xC0, 0xC0)) << c.bitmap;
    EXPECT_EQ(picture.pixel(47, 47), qRgb(0xC0, 0xC0, 0xC0)) << c.bitmap;
    // Nothing but the two colours: the pictures are not smoothed.
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const QRgb p = picture.pixel(x, y);
        // qRgb() sets full alpha, so the exact comparison also requires opaque pixels. The
        // assertion ends the test at the first bad pixel instead of reporting each one.
        ASSERT_TRUE(p == c.disc || p == qRgb(0xC0, 0xC0, 0xC0)) << x << "," << y;
      }
  }
}

}  // namespace
