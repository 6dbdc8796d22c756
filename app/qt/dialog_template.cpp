#include "app/qt/dialog_template.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <cstring>

namespace {

// What a window manager adds around a dialog: borders and the title bar.
const QSize WINDOW_FRAME_ROOM(16, 48);
// Below this a dialog's text is no longer worth reading.
constexpr qreal SMALLEST_FIT_POINTS = 5;

bool Has(std::uint32_t style, std::uint32_t bits) { return (style & bits) == bits; }

QWidget* MakeStatic(const ControlTemplate& c, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(c.text), parent);
  // A static's text starts at its top and wraps at its width.
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (Has(c.style, SS_RIGHT)) horizontal = Qt::AlignRight;
  else if (Has(c.style, SS_CENTER)) horizontal = Qt::AlignHCenter;
  label->setAlignment(horizontal | Qt::AlignTop);
  label->setWordWrap(true);
  return label;
}

Qt::ScrollBarPolicy ScrollBar(std::uint32_t style, std::uint32_t bit) {
  return Has(style, bit) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
}

QWidget* MakeEdit(const ControlTemplate& c, QWidget* parent) {
  if (Has(c.style, ES_MULTILINE)) {
    auto* edit = new QPlainTextEdit(QString::fromUtf8(c.text), parent);
    edit->setReadOnly(Has(c.style, ES_READONLY));
    edit->setVerticalScrollBarPolicy(ScrollBar(c.style, WS_VSCROLL));
    edit->setHorizontalScrollBarPolicy(ScrollBar(c.style, WS_HSCROLL));
    // Without ES_AUTOHSCROLL a multi-line edit wraps at its width.
    edit->setLineWrapMode(Has(c.style, ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    edit->setUndoRedoEnabled(!Has(c.style, ES_READONLY));
    if (!Has(c.style, WS_BORDER)) edit->setFrameShape(QFrame::NoFrame);
    return edit;
  }
  auto* edit = new QLineEdit(QString::fromUtf8(c.text), parent);
  edit->setReadOnly(Has(c.style, ES_READONLY));
  edit->setFrame(Has(c.style, WS_BORDER));
  if (Has(c.style, ES_NUMBER))
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  return edit;
}

QWidget* MakeButton(const ControlTemplate& c, QWidget* parent, const OwnerDrawnMaker& makeOwnerDrawn) {
  const std::uint32_t type = c.style & BS_TYPEMASK;
  if (type == BS_OWNERDRAW) return makeOwnerDrawn ? makeOwnerDrawn(c, parent) : new QWidget(parent);
  if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) {
    auto* box = new QCheckBox(QString::fromUtf8(c.text), parent);
    // A plain check box changes only when the program says so.
    if (type == BS_CHECKBOX) box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
  }
  auto* button = new QPushButton(QString::fromUtf8(c.text), parent);
  // Enter is the dialog's business, not the focused button's.
  button->setAutoDefault(false);
  button->setDefault(type == BS_DEFPUSHBUTTON);
  return button;
}

QWidget* MakeControl(const ControlTemplate& c, QWidget* parent, const OwnerDrawnMaker& makeOwnerDrawn) {
  if (std::strcmp(c.className, "EDIT") == 0) return MakeEdit(c, parent);
  if (std::strcmp(c.className, "BUTTON") == 0) return MakeButton(c, parent, makeOwnerDrawn);
  return MakeStatic(c, parent);
}

// A dialog shrunk to fit the screen shrinks its check boxes with it, but not
// the style's tick box: a box too low for it grows about its middle just
// enough to show the whole tick box.
QRect WithWholeIndicator(QWidget* control, QRect rect) {
  auto* box = qobject_cast<QCheckBox*>(control);
  if (!box) return rect;
  QStyleOptionButton option;
  option.initFrom(box);
  option.rect = QRect(QPoint(0, 0), rect.size());
  const int need = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).height();
  const int missing = need - rect.height();
  if (missing > 0) rect.adjust(0, -(missing / 2), 0, missing - missing / 2);
  return rect;
}

}  // namespace

QFont DialogFont(const DialogTemplate& dialog) {
  QFont font = QApplication::font();
  font.setPointSize(dialog.fontPoints);
  // The dialog's size follows its font. Where it would not fit the screen
  // (a small screen, or a large scale factor), a smaller font shrinks the
  // whole dialog, so that no control is off the screen and out of reach.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return font;
  const QSize room = screen->availableSize() - WINDOW_FRAME_ROOM;
  for (qreal points = dialog.fontPoints; points >= SMALLEST_FIT_POINTS; points -= 0.5) {
    QFont smaller = font;
    smaller.setPointSizeF(points);
    const QSize size = MapDialogSize(BaseUnitsOf(smaller), dialog.cx, dialog.cy);
    if (size.width() <= room.width() && size.height() <= room.height())
      return points == dialog.fontPoints ? font : smaller;
  }
  font.setPointSizeF(SMALLEST_FIT_POINTS);
  return font;
}

QWidget* DialogControls::Control(int id) const {
  const auto found = byId_.find(id);
  return found == byId_.end() ? nullptr : found->second;
}

void DialogControls::Add(int id, QWidget* control) {
  if (id != IDC_STATIC) byId_[id] = control;
  inOrder_.push_back(control);
}

DialogControls BuildDialog(QWidget& dialog, const DialogTemplate& t, const OwnerDrawnMaker& makeOwnerDrawn) {
  const QFont font = DialogFont(t);
  dialog.setFont(font);
  dialog.setWindowTitle(QString::fromUtf8(t.caption));
  const DialogBaseUnits units = BaseUnitsOf(font);
  dialog.setFixedSize(MapDialogSize(units, t.cx, t.cy));

  DialogControls controls;
  QWidget* previousTabStop = nullptr;
  for (const ControlTemplate& c : t.controls) {
    QWidget* control = MakeControl(c, &dialog, makeOwnerDrawn);
    control->setGeometry(WithWholeIndicator(control, MapDialogRect(units, c.x, c.y, c.cx, c.cy)));
    control->setEnabled(!Has(c.style, WS_DISABLED));
    if (!Has(c.style, WS_VISIBLE)) control->setHidden(true);
    if (Has(c.style, WS_TABSTOP)) {
      control->setFocusPolicy(Qt::StrongFocus);
      if (previousTabStop) QWidget::setTabOrder(previousTabStop, control);
      previousTabStop = control;
    } else if (control->focusPolicy() != Qt::NoFocus) {
      control->setFocusPolicy(Qt::ClickFocus);
    }
    controls.Add(c.id, control);
  }
  return controls;
}

bool SetControlTextOf(QWidget* control, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(control)) label->setText(text);
  else if (auto* line = qobject_cast<QLineEdit*>(control)) line->setText(text);
  else if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) edit->setPlainText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(text);
  else return false;
  return true;
}

QString ControlTextOf(QWidget* control) {
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* line = qobject_cast<QLineEdit*>(control)) return line->text();
  if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) return edit->toPlainText();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  return QString();
}

QString FromSystemText(std::string_view utf8) {
  QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}
