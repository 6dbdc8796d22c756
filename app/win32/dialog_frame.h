#pragma once
// What the dialog framework does around a dialog of ours that the plain
// dialog manager does not: it centres a dialog that its init handler left
// where the template put it, and it never disables the control that holds
// the keyboard focus without moving the focus on first.
#include <windows.h>

#include <functional>

// Runs the dialog's WM_INITDIALOG handler; when the handler did not move the
// dialog, centres it on the work area of its monitor (the screen less the
// task bar). Returns the handler's result.
BOOL InitDialogCentred(HWND dialog, const std::function<BOOL()>& onInitDialog);

// Enables or disables control `id` of `dialog`, from any thread. Before a
// control that holds the focus of the dialog's thread is disabled, the focus
// moves to the next control of the tab order (WM_NEXTDLGCTL), so Escape, Tab
// and Space still reach the dialog.
void EnableDialogControl(HWND dialog, int id, bool enable);
