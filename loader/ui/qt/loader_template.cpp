/*
 * Holds the loader's dialog template as plain data, from which the Qt dialog builds its controls;
 * the handlers then find them by identifier.
 */
#include "loader/ui/qt/loader_template.h"

#include "loader/ui/loader_dialog.h"

namespace {

// Three labels share IDC_STATIC, so that identifier does not single one out. Each control the
// handlers read or change has an identifier of its own.
constexpr ControlTemplate CONTROLS[] = {
    {IDC_STATIC, "STATIC", "文件：", 17, 21, 37, 8, 0x50020002},
    {IDC_FILE_EDIT, "EDIT", "", 58, 18, 131, 14, 0x50810080},
    {IDC_BROWSE_BUTTON, "BUTTON", "打开", 198, 18, 50, 14, 0x50010000},
    {IDC_LOAD_BUTTON, "BUTTON", "加载文件", 197, 48, 50, 14, 0x50010000},
    {IDC_LOG_EDIT, "EDIT", "", 20, 92, 224, 157, 0x50B108C4},
    {IDC_STATIC, "STATIC", "进度：", 66, 70, 58, 8, 0x50020002},
    {IDC_PROGRESS_LABEL, "STATIC", "0%", 130, 70, 32, 8, 0x50020000},
    {IDC_CLEAR_LOG_BUTTON, "BUTTON", "清除日志", 213, 252, 50, 14, 0x50010000},
    {IDC_STATUS_BUTTON, "BUTTON", "", 45, 57, 52, 29, 0x5001000B},
    {IDC_STATIC, "STATIC", "状态：", 15, 70, 29, 8, 0x50020000},
    {IDC_ERASE_BUTTON, "BUTTON", "删除已加载数据", 15, 252, 56, 14, 0x40010000},
    {IDC_CHECK13, "BUTTON", "检测条码是否为13位条码", 26, 41, 93, 10, 0x50010003},
};

}  // namespace

const DialogTemplate LOADER_DIALOG_TEMPLATE = {IDD_QUENLAR_DIALOG, "Quenlar", 270, 273, 9, CONTROLS};
