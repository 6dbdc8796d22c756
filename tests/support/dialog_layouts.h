#pragma once
// The dialog templates of the two programs as they must come out, whichever
// toolkit builds them: the dialog's size and caption and every control in
// template (and tab) order with the style the resource compiler gives it.
// The Win32 tests hold the compiled resources and the running dialogs to
// these rows, the Qt tests the templates written from the same scripts and
// the widgets built from them: a slip in a script, or in what either side
// makes of it, shows against this one copy.
#include <cstdint>
#include <span>

struct LayoutControl {
  int id;
  const char* className;  // "STATIC", "EDIT" or "BUTTON"
  const char* text;       // UTF-8
  int x, y, cx, cy;       // dialog units
  std::uint32_t style;
  bool Visible() const { return (style & 0x10000000u) != 0; }  // WS_VISIBLE
};

struct DialogLayout {
  const char* caption;  // the template's
  const char* title;    // what the running dialog's title bar reads
  int cx, cy;
  std::span<const LayoutControl> controls;
};

inline constexpr LayoutControl LOADER_CONTROLS[] = {
    {-1, "STATIC", "文件：", 17, 21, 37, 8, 0x50020002},
    {1000, "EDIT", "", 58, 18, 131, 14, 0x50810080},
    {1001, "BUTTON", "打开", 198, 18, 50, 14, 0x50010000},
    {1002, "BUTTON", "加载文件", 197, 48, 50, 14, 0x50010000},
    {1011, "EDIT", "", 20, 92, 224, 157, 0x50B108C4},
    {-1, "STATIC", "进度：", 66, 70, 58, 8, 0x50020002},
    {1014, "STATIC", "0%", 130, 70, 32, 8, 0x50020000},
    {1015, "BUTTON", "清除日志", 213, 252, 50, 14, 0x50010000},
    {1016, "BUTTON", "", 45, 57, 52, 29, 0x5001000B},
    {-1, "STATIC", "状态：", 15, 70, 29, 8, 0x50020000},
    {1017, "BUTTON", "删除已加载数据", 15, 252, 56, 14, 0x40010000},
    {1020, "BUTTON", "检测条码是否为13位条码", 26, 41, 93, 10, 0x50010003},
};
inline constexpr DialogLayout LOADER_LAYOUT = {"Quenlar", "Quenlar", 270, 273, LOADER_CONTROLS};

inline constexpr LayoutControl CLOCK_CONTROLS[] = {
    {1000, "EDIT", "", 3, 7, 106, 30, 0x40A10004},
    {1001, "BUTTON", "设置文字", 69, 23, 40, 14, 0x40010000},
    {1002, "BUTTON", "UpdateTime", 30, 28, 50, 14, 0x50010000},
    {1011, "EDIT", "", 27, 51, 40, 14, 0x40812080},
    {1014, "EDIT", "", 69, 51, 40, 14, 0x40812080},
    {-1, "STATIC", "行：", 3, 53, 23, 8, 0x40020002},
    {-1, "STATIC", "列：", 86, 53, 23, 8, 0x40020002},
};
// The program sets its own title when the dialog starts.
inline constexpr DialogLayout CLOCK_LAYOUT = {"Vostrel", "Ferrowind", 116, 71, CLOCK_CONTROLS};
