#pragma once
// A dialog template as the resource script writes it (controls with class,
// text, position and size in dialog units, and window styles), and the Qt
// widgets built from it. The resource script is the one source of a dialog's
// layout: make_dialog_template.py writes the programs' templates from it at
// build time. The styles decide which widget each control becomes.
#include <QFont>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "app/qt/dialog_units.h"

// Window and control styles that the templates use, and those the resource
// compiler gives each kind of control.
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000;
inline constexpr std::uint32_t WS_HSCROLL = 0x00100000;
inline constexpr std::uint32_t WS_GROUP = 0x00020000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t SS_LEFT = 0x0000;
inline constexpr std::uint32_t SS_CENTER = 0x0001;
inline constexpr std::uint32_t SS_RIGHT = 0x0002;
inline constexpr std::uint32_t ES_LEFT = 0x0000;
inline constexpr std::uint32_t ES_MULTILINE = 0x0004;
inline constexpr std::uint32_t ES_AUTOVSCROLL = 0x0040;
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr std::uint32_t ES_READONLY = 0x0800;
inline constexpr std::uint32_t ES_NUMBER = 0x2000;
inline constexpr std::uint32_t BS_TYPEMASK = 0x000F;
inline constexpr std::uint32_t BS_PUSHBUTTON = 0x0000;
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x0001;
inline constexpr std::uint32_t BS_CHECKBOX = 0x0002;
inline constexpr std::uint32_t BS_AUTOCHECKBOX = 0x0003;
inline constexpr std::uint32_t BS_OWNERDRAW = 0x000B;

inline constexpr int IDC_STATIC = -1;

struct ControlTemplate {
  int id;
  const char* className;  // "STATIC", "EDIT" or "BUTTON"
  const char* text;       // UTF-8
  int x, y, cx, cy;       // dialog units
  std::uint32_t style;
};

struct DialogTemplate {
  int id;
  const char* caption;
  int cx, cy;  // the client area, in dialog units
  int fontPoints;
  std::span<const ControlTemplate> controls;  // in tab order
};

// The template's font: the desktop's dialog font at the template's size, or
// smaller where the dialog would not fit the screen at that size.
QFont DialogFont(const DialogTemplate& dialog);

// Owner-drawn controls are the program's own; it makes them.
using OwnerDrawnMaker = std::function<QWidget*(const ControlTemplate&, QWidget* parent)>;

class DialogControls {
 public:
  QWidget* Control(int id) const;  // nullptr for an unknown or a static's -1
  // Every control in template order, statics included.
  const std::vector<QWidget*>& InOrder() const { return inOrder_; }
  void Add(int id, QWidget* control);

 private:
  std::map<int, QWidget*> byId_;
  std::vector<QWidget*> inOrder_;
};

// Gives `dialog` the template's caption, font and fixed client size and makes
// its controls at their mapped positions, shown or hidden by WS_VISIBLE, in
// the template's tab order.
DialogControls BuildDialog(QWidget& dialog, const DialogTemplate& dialogTemplate,
                           const OwnerDrawnMaker& makeOwnerDrawn = {});

// The text of a static, edit or button, as SetWindowText and GetWindowText
// see it; false for a widget that holds no text.
bool SetControlTextOf(QWidget* control, const QString& text);
QString ControlTextOf(QWidget* control);

// The system's texts end lines with CR LF; Qt's widgets want LF.
QString FromSystemText(std::string_view utf8);
