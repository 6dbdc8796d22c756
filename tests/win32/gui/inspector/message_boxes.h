#pragma once
// The message boxes a program shows: found among its top-level dialogs,
// read (caption, text, owner, buttons) and answered.
#include <windows.h>

#include <string>
#include <vector>

namespace probe {

struct ShownBox {
  HWND window = nullptr;
  std::wstring caption;
  std::wstring text;
  HWND owner = nullptr;
  std::vector<int> buttons;  // IDs of the visible buttons
};

// The visible boxes of `processId`, every top-level dialog but `mainDialog`.
std::vector<ShownBox> MessageBoxes(DWORD processId, HWND mainDialog);

// The first box that shows up within `timeoutMs`; false when none does.
bool WaitForMessageBox(DWORD processId, HWND mainDialog, DWORD timeoutMs, ShownBox& box);

// Clicks the box's OK button and waits until the box has gone.
bool AnswerOk(const ShownBox& box, DWORD timeoutMs);

}  // namespace probe
