#pragma once
// Looking at a dialog of another process from outside, without pixels: find
// it, list its controls, read and set texts, click, wait for a state. Every
// call that reaches into the other process is bounded, so a hung program
// makes a test fail instead of hang.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace probe {

inline constexpr DWORD SEND_TIMEOUT_MS = 5000;

struct Control {
  HWND window = nullptr;
  int id = 0;
  std::wstring className;
  std::wstring text;
  DWORD style = 0;
  bool visible = false;
  bool enabled = false;
  int checked = 0;  // BM_GETCHECK for buttons, else 0
  RECT rect{};      // in the dialog's client coordinates, pixels
};

// The visible top-level dialog (class "#32770") with this title, of
// `processId` when it is not 0; null after `timeoutMs`.
HWND WaitForDialog(const std::wstring& title, DWORD processId, DWORD timeoutMs);

// The dialog's controls in creation order, which is the template's.
std::vector<Control> ListControls(HWND dialog);

// SendMessageW bounded by SEND_TIMEOUT_MS: 0 when the window does not
// answer in time (a hung program must not hang its test).
LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

std::wstring ClassName(HWND window);
// WM_GETTEXT, bounded.
std::wstring Text(HWND window);
std::wstring ControlText(HWND dialog, int id);
// WM_SETTEXT, as typing the text would leave it.
bool SetText(HWND window, const std::wstring& text);
bool SetControlText(HWND dialog, int id, const std::wstring& text);
// BM_CLICK on the control: pressed and released, BN_CLICKED to the dialog.
bool Click(HWND dialog, int id);
// A key pressed on a control, posted to its thread's queue as the keyboard
// would, so that the program's message loop sees it; true also when the
// press ended the program before its release could be posted.
bool PostKey(HWND dialog, int id, WORD virtualKey);
bool ControlEnabled(HWND dialog, int id);

// Real input, as the mouse and the keyboard give it: xdotool's presses
// through the X server to wine, then through the system's input queue to
// whatever window is under the pointer or has the focus; never posted to a
// chosen control. Each call returns once the input is on its way.
// Brings the dialog to the front so that it takes the keyboard.
bool BringToFront(HWND dialog);
// False when xdotool (XDOTOOL_PATH) is not installed.
bool XdotoolInstalled();
// Moves the pointer to the middle of control `id` and presses and releases
// the left button there.
bool ClickWithMouse(HWND dialog, int id);
// Presses and releases one key, by its X name: L"Tab", L"space", L"Escape".
bool TypeKey(const wchar_t* keyName);
// Drops the file at `unixPath` on the window at screen point `at`, as a
// file manager does (XDND through the X server); true once the drop is
// over, with `taken` when the window took it.
bool DropFile(const std::string& unixPath, POINT at, DWORD timeoutMs, bool& taken);
// The window that has the keyboard focus on the dialog's thread; null when
// none has it (the keys then reach no control).
HWND FocusOfThread(HWND dialog);

// Waits until the program's loop has taken every message posted to it so
// far: the loop takes posted messages in order, so a change of button `id`'s
// pushed state posted after them shows when it is through. The state is put
// back afterwards.
bool WaitTillPostedTaken(HWND dialog, int id, DWORD timeoutMs);

// Calls `condition` every few milliseconds until it holds or `timeoutMs`
// has passed; returns its last value.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs);

// The base units of a dialog shown from a template of `widthUnits` x
// `heightUnits`: found from its client area, since the font that sets them
// lives in the other process. False when no whole base unit fits.
bool DialogBaseUnits(HWND dialog, int widthUnits, int heightUnits, int& baseX, int& baseY);

}  // namespace probe
