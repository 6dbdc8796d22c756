/*
 * Constant data for the dialog and its controls, from which the Qt dialog's constructor builds its
 * widgets through BuildDialog.
 */
#include "clock/qt/clock_template.h"

#include "clock/clock_dialog.h"

namespace {

// The controls other than "UpdateTime" are never shown, read or written.
constexpr ControlTemplate CONTROLS[] = {
    {IDC_TEXT_EDIT, "EDIT", "", 3, 7, 106, 30, 0x40A10004},
    {IDC_SET_TEXT_BUTTON, "BUTTON", "设置文字", 69, 23, 40, 14, 0x40010000},
    {IDC_UPDATE_TIME_BUTTON, "BUTTON", "UpdateTime", 30, 28, 50, 14, 0x50010000},
    {IDC_ROW_EDIT, "EDIT", "", 27, 51, 40, 14, 0x40812080},
    {IDC_COLUMN_EDIT, "EDIT", "", 69, 51, 40, 14, 0x40812080},
    {IDC_STATIC, "STATIC", "行：", 3, 53, 23, 8, 0x40020002},
    {IDC_STATIC, "STATIC", "列：", 86, 53, 23, 8, 0x40020002},
};

}  // namespace

// "Vostrel" lasts only until OnInitDialog, called from that constructor, sets CLOCK_DIALOG_TITLE,
// so the open dialog reads "Ferrowind".
const DialogTemplate CLOCK_DIALOG_TEMPLATE = {IDD_CLOCK_DIALOG, "Vostrel", 116, 71, 9, CONTROLS};
