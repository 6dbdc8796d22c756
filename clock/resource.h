#pragma once
// The resource and control identifiers of Tessaloom, read by tessaloom.rc
// and by the C++ code: dialog template 102, icon 128 and the dialog's
// controls, of which only the "UpdateTime" button is ever shown.

#define IDD_CLOCK_DIALOG 102
#define IDR_MAINFRAME    128

#define IDC_TEXT_EDIT          1000
#define IDC_SET_TEXT_BUTTON    1001
#define IDC_UPDATE_TIME_BUTTON 1002
#define IDC_ROW_EDIT           1011
#define IDC_COLUMN_EDIT        1014
