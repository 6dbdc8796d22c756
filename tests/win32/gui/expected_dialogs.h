#pragma once
// Dialog templates 102 of the two programs (tests/support/dialog_layouts.h)
// in the Win32 resource's terms, and what every dialog header holds.
#include <windows.h>

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/text_encoding.h"
#include "../../support/dialog_layouts.h"

inline constexpr WORD CLASS_BUTTON = 0x0080;
inline constexpr WORD CLASS_EDIT = 0x0081;
inline constexpr WORD CLASS_STATIC = 0x0082;

struct ExpectedControl {
  int id;
  WORD classOrdinal;
  std::wstring text;
  short x, y, cx, cy;
  DWORD style;
  bool visible;
};

struct ExpectedDialog {
  const char* program;   // for test names
  std::string exe;       // the program file, a path as the build wrote it
  std::wstring caption;  // the template's
  std::wstring title;    // what the running dialog's title bar reads
  short cx, cy;
  std::vector<ExpectedControl> controls;
};

inline void PrintTo(const ExpectedDialog& d, std::ostream* out) { *out << d.program; }

inline constexpr DWORD DIALOG_STYLE =
    0x90C800C8;  // WS_POPUP, WS_VISIBLE, WS_CAPTION, WS_SYSMENU, DS_MODALFRAME, DS_SETFONT, DS_FIXEDSYS
inline constexpr DWORD DIALOG_EX_STYLE = WS_EX_APPWINDOW;
inline constexpr WORD DIALOG_LANGUAGE = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
inline constexpr WORD DIALOG_POINT_SIZE = 9;
inline constexpr wchar_t DIALOG_TYPEFACE[] = L"MS Shell Dlg";

// A layout's rows as the Win32 resource holds them: UTF-16 texts and the
// predefined classes by ordinal.
inline ExpectedDialog ExpectedOf(const char* program, std::string exe, const DialogLayout& layout) {
  ExpectedDialog d{program, std::move(exe), WideFromUtf8(layout.caption), WideFromUtf8(layout.title), 0, 0, {}};
  d.cx = static_cast<short>(layout.cx);
  d.cy = static_cast<short>(layout.cy);
  for (const LayoutControl& c : layout.controls) {
    const std::string_view name = c.className;
    const WORD ordinal = name == "BUTTON" ? CLASS_BUTTON : name == "EDIT" ? CLASS_EDIT : CLASS_STATIC;
    d.controls.push_back({c.id, ordinal, WideFromUtf8(c.text), static_cast<short>(c.x), static_cast<short>(c.y),
                          static_cast<short>(c.cx), static_cast<short>(c.cy), c.style, c.Visible()});
  }
  return d;
}

inline ExpectedDialog LoaderDialogTemplate() { return ExpectedOf("Quenlar", QUENLAR_EXE, LOADER_LAYOUT); }
inline ExpectedDialog ClockDialogTemplate() { return ExpectedOf("Tessaloom", TESSALOOM_EXE, CLOCK_LAYOUT); }

// The class a running control reports for a template's ordinal.
inline const wchar_t* ClassNameOf(WORD ordinal) {
  switch (ordinal) {
    case CLASS_BUTTON: return L"Button";
    case CLASS_EDIT: return L"Edit";
    default: return L"Static";
  }
}
