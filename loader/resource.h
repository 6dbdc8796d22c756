#pragma once
// The resource and control identifiers of Quenlar, read by quenlar.rc and by
// the C++ code: dialog template 102, icon 128, the status lamp's pictures and
// the dialog's controls.

#define IDD_QUENLAR_DIALOG 102
#define IDR_MAINFRAME      128
#define IDB_STATUS_FAILED  132
#define IDB_STATUS_DONE    133
#define IDB_STATUS_BUSY    136

#define IDC_FILE_EDIT        1000
#define IDC_BROWSE_BUTTON    1001
#define IDC_LOAD_BUTTON      1002
#define IDC_LOG_EDIT         1011
#define IDC_PROGRESS_LABEL   1014
#define IDC_CLEAR_LOG_BUTTON 1015
#define IDC_STATUS_BUTTON    1016
#define IDC_ERASE_BUTTON     1017
#define IDC_CHECK13          1020
