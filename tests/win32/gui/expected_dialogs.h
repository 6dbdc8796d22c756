#pragma once
// Dialog templates 102 of the two programs as they must come out: the
// header and every control in template (and tab) order.
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

inline constexpr WORD CLASS_BUTTON = 0x0080;
inline constexpr WORD CLASS_EDIT = 0x0081;
inline constexpr WORD CLASS_STATIC = 0x0082;

struct ExpectedControl {
  int id;
  WORD classOrdinal;
  const wchar_t* text;
  short x, y, cx, cy;
  DWORD style;
  bool visible;
};

struct ExpectedDialog {
  const char* program;  // for test names
  std::string exe;      // the program file, a path as the build wrote it
  const wchar_t* caption;  // the template's
  const wchar_t* title;    // what the running dialog's title bar reads
  short cx, cy;
  std::vector<ExpectedControl> controls;
};

inline void PrintTo(const ExpectedDialog& d, std::ostream* out) { *out << d.program; }

inline constexpr DWORD DIALOG_STYLE = 0x90C800C8;  // WS_POPUP, WS_VISIBLE, WS_CAPTION, WS_SYSMENU, DS_MODALFRAME, DS_SETFONT, DS_FIXEDSYS
inline constexpr DWORD DIALOG_EX_STYLE = WS_EX_APPWINDOW;
inline constexpr WORD DIALOG_LANGUAGE = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
inline constexpr WORD DIALOG_POINT_SIZE = 9;
inline constexpr wchar_t DIALOG_TYPEFACE[] = L"MS Shell Dlg";

inline ExpectedDialog LoaderDialogTemplate() {
  return {"Quenlar", QUENLAR_EXE, L"Quenlar", L"Quenlar", 270, 273,
          {
              {-1, CLASS_STATIC, L"文件：", 17, 21, 37, 8, 0x50020002, true},
              {1000, CLASS_EDIT, L"", 58, 18, 131, 14, 0x50810080, true},
              {1001, CLASS_BUTTON, L"打开", 198, 18, 50, 14, 0x50010000, true},
              {1002, CLASS_BUTTON, L"加载文件", 197, 48, 50, 14, 0x50010000, true},
              {1011, CLASS_EDIT, L"", 20, 92, 224, 157, 0x50B108C4, true},
              {-1, CLASS_STATIC, L"进度：", 66, 70, 58, 8, 0x50020002, true},
              {1014, CLASS_STATIC, L"0%", 130, 70, 32, 8, 0x50020000, true},
              {1015, CLASS_BUTTON, L"清除日志", 213, 252, 50, 14, 0x50010000, true},
              {1016, CLASS_BUTTON, L"", 45, 57, 52, 29, 0x5001000B, true},
              {-1, CLASS_STATIC, L"状态：", 15, 70, 29, 8, 0x50020000, true},
              {1017, CLASS_BUTTON, L"删除已加载数据", 15, 252, 56, 14, 0x40010000, false},
              {1020, CLASS_BUTTON, L"检测条码是否为13位条码", 26, 41, 93, 10, 0x50010003, true},
          }};
}

inline ExpectedDialog ClockDialogTemplate() {
  return {"Tessaloom", TESSALOOM_EXE, L"Vostrel", L"Ferrowind", 116, 71,
          {
              {1000, CLASS_EDIT, L"", 3, 7, 106, 30, 0x40A10004, false},
              {1001, CLASS_BUTTON, L"设置文字", 69, 23, 40, 14, 0x40010000, false},
              {1002, CLASS_BUTTON, L"UpdateTime", 30, 28, 50, 14, 0x50010000, true},
              {1011, CLASS_EDIT, L"", 27, 51, 40, 14, 0x40812080, false},
              {1014, CLASS_EDIT, L"", 69, 51, 40, 14, 0x40812080, false},
              {-1, CLASS_STATIC, L"行：", 3, 53, 23, 8, 0x40020002, false},
              {-1, CLASS_STATIC, L"列：", 86, 53, 23, 8, 0x40020002, false},
          }};
}

// The class a running control reports for a template's ordinal.
inline const wchar_t* ClassNameOf(WORD ordinal) {
  switch (ordinal) {
    case CLASS_BUTTON: return L"Button";
    case CLASS_EDIT: return L"Edit";
    default: return L"Static";
  }
}
