#pragma once
// What the dialog framework does around a dialog of ours that the plain
// dialog manager does not: it never disables the control that holds the
// keyboard focus without moving the focus on first.
#include <windows.h>

// Enables or disables control `id` of `dialog`, from any thread. Before a
// control that holds the focus of the dialog's thread is disabled, the focus
// moves to the next control of the tab order (WM_NEXTDLGCTL), so Escape, Tab
// and Space still reach the dialog.
void EnableDialogControl(HWND dialog, int id, bool enable);
