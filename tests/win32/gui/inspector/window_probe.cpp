/*
 * Finds and drives a dialog that belongs to another process, through window messages, posted keys
 * and input tools started on the host. Queries go through SendMessageTimeoutW, directly or by way
 * of Send, so a window that stops answering costs a bounded wait. Whatever takes effect later is
 * polled with WaitUntil: the dialog appearing, the pointer arriving, a drop finishing, a posted
 * message being taken. Controls are looked up by id on each call, so no state is kept between
 * calls.
 */
#include "window_probe.h"

#include "launched_program.h"

#include <filesystem>
#include <fstream>

namespace probe {

namespace {

struct Search {
  const std::wstring* title;
  DWORD processId;
  HWND found;
};

// Returning TRUE moves on to the next window, FALSE ends the search. The title is compared last
// because Text sends messages to the window and may have to wait for it, while the earlier tests
// do not.
BOOL CALLBACK MatchDialog(HWND window, LPARAM context) {
  auto& search = *reinterpret_cast<Search*>(context);
  if (ClassName(window) != L"#32770" || !IsWindowVisible(window)) return TRUE;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (search.processId && owner != search.processId) return TRUE;
  if (Text(window) != *search.title) return TRUE;
  search.found = window;
  return FALSE;
}

}  // namespace

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  // A timeout and a true answer of 0 look the same to the caller; where the difference matters,
  // SendMessageTimeoutW is called directly, as Click does.
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS, &result)) return 0;
  return static_cast<LRESULT>(result);
}

std::wstring ClassName(HWND window) {
  wchar_t name[256];
  const int length = GetClassNameW(window, name, 256);
  return std::wstring(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::wstring Text(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS, &length)) return {};
  // WM_GETTEXTLENGTH leaves out the terminator but WM_GETTEXT counts it in the buffer size, hence
  // the extra character. For 5 characters the buffer has 6, 5 are reported copied, and the resize
  // below drops the terminator.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                           SEND_TIMEOUT_MS, &copied))
    return {};
  text.resize(copied);
  return text;
}

HWND WaitForDialog(const std::wstring& title, DWORD processId, DWORD timeoutMs) {
  Search search{&title, processId, nullptr};
  WaitUntil(
      [&] {
        // The return value is no use here: EnumWindows also gives FALSE when the callback stops it
        // on a match.
        EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      timeoutMs);
  return search.found;
}

std::vector<Control> ListControls(HWND dialog) {
  std::vector<Control> controls;
  // Walks the direct children only; a control nested inside another is not listed.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    Control c;
    c.window = child;
    c.id = GetDlgCtrlID(child);
    c.className = ClassName(child);
    c.text = Text(child);
    c.style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
    c.visible = IsWindowVisible(child) != FALSE;
    c.enabled = IsWindowEnabled(child) != FALSE;
    if (_wcsicmp(c.className.c_str(), L"Button") == 0) c.checked = static_cast<int>(Send(child, BM_GETCHECK));
    GetWindowRect(child, &c.rect);
    // The RECT is passed as two points, top left and bottom right. With the client area starting
    // at screen (100, 200), a corner at (110, 230) becomes (10, 30).
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&c.rect), 2);
    controls.push_back(c);
  }
  return controls;
}

std::wstring ControlText(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }

bool SetText(HWND window, const std::wstring& text) {
  // WM_SETTEXT answers TRUE on success, so a timeout, which Send turns into 0, counts as failure.
  return Send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) == TRUE;
}

bool SetControlText(HWND dialog, int id, const std::wstring& text) { return SetText(GetDlgItem(dialog, id), text); }

bool Click(HWND dialog, int id) {
  const HWND button = GetDlgItem(dialog, id);
  DWORD_PTR result = 0;
  // Success means the button answered in time, whatever the answer was. The dialog handles
  // BN_CLICKED before the call returns, so a handler that opens a modal box holds up the answer
  // until the box closes.
  return button && SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS, &result);
}

bool PostKey(HWND dialog, int id, WORD virtualKey) {
  const HWND control = GetDlgItem(dialog, id);
  const UINT scanCode = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
  // A key message keeps the repeat count in the low word and the scan code from bit 16. The
  // release also sets bits 30 and 31, for a key that was down and is going up. Tab, scan code
  // 0x0F, gives 0x000F0001 and then 0xC00F0001.
  const LPARAM down = 1 | static_cast<LPARAM>(scanCode) << 16;
  const LPARAM up = down | static_cast<LPARAM>(3) << 30;
  if (!control || !PostMessageW(control, WM_KEYDOWN, virtualKey, down)) return false;
  // A key that ends the program (Escape at rest) may have ended it before
  // its release is posted: the release then has no window left to go to.
  return PostMessageW(control, WM_KEYUP, virtualKey, up) || !IsWindow(control);
}

bool BringToFront(HWND dialog) {
  if (GetForegroundWindow() == dialog) return true;
  SetForegroundWindow(dialog);
  // Windows may refuse the request or carry it out later, so the foreground window itself is what
  // counts.
  return WaitUntil([&] { return GetForegroundWindow() == dialog; }, SEND_TIMEOUT_MS);
}

namespace {

// xdotool drives the X server that wine's desktop is on: its key presses and
// clicks come in through the server like a real keyboard's and mouse's.
// Wine starts a host program like a Windows one but hands back no handle
// that waits for it; the caller waits for what the input does.
bool RunOnHost(const std::string& program, std::wstring commandLine) {
  const std::wstring tool = HostPath(program);
  if (GetFileAttributesW(tool.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // CreateProcessW may write into the command line, which is why it is taken by value and passed
  // as a mutable buffer.
  if (!CreateProcessW(tool.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started))
    return false;
  if (started.hProcess) CloseHandle(started.hProcess);
  if (started.hThread) CloseHandle(started.hThread);
  // Says only that the program was started, not that it did its work.
  return true;
}

// The program path is given separately, so the command line repeats the name as its first
// argument.
bool RunXdotool(const std::wstring& arguments) { return RunOnHost(XDOTOOL_PATH, L"xdotool " + arguments); }

}  // namespace

bool XdotoolInstalled() {
  return GetFileAttributesW(HostPath(std::string(XDOTOOL_PATH)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ClickWithMouse(HWND dialog, int id) {
  const HWND control = GetDlgItem(dialog, id);
  RECT rect{};
  if (!control || !GetWindowRect(control, &rect)) return false;
  // Wine's desktop fills the X screen from its top left corner, so a point
  // of the Windows screen is the same point of the X screen.
  const int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
  // --sync waits for the pointer on the X side; the wait below covers the moment until
  // GetCursorPos reports it as well.
  if (!RunXdotool(L"mousemove --sync " + std::to_wstring(x) + L" " + std::to_wstring(y))) return false;
  // The press only once the pointer is over the control.
  const bool there = WaitUntil(
      [&] {
        POINT at{};
        return GetCursorPos(&at) && at.x == x && at.y == y;
      },
      SEND_TIMEOUT_MS);
  return there && RunXdotool(L"click 1");
}

bool TypeKey(const wchar_t* keyName) { return RunXdotool(std::wstring(L"key ") + keyName); }

bool DropFile(const std::string& unixPath, POINT at, DWORD timeoutMs, bool& taken) {
  // The host's shell runs the drop and leaves its exit status in a file,
  // since wine gives no handle that waits for a host program.
  const std::string done = "/tmp/quenlar-drop-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(GetTickCount64());
  const std::string script = std::string(XDND_DROP) + " '" + unixPath + "' " + std::to_string(at.x) + " " +
                             std::to_string(at.y) + "; echo $? >" + done;
  std::wstring wide(script.size(), L'\0');
  // UTF-8 never has fewer bytes than the UTF-16 text has units, so script.size() units are enough.
  // A Chinese character of three bytes becomes one unit, and the outer resize cuts the rest off.
  wide.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, script.data(), static_cast<int>(script.size()),
                                                           wide.data(), static_cast<int>(wide.size()))));
  if (!RunOnHost("/bin/sh", L"sh -c \"" + wide + L"\"")) return false;
  const std::wstring doneFile = HostPath(done);
  std::string status;
  const bool ended = WaitUntil(
      [&] {
        std::ifstream in{std::filesystem::path(doneFile)};
        // The shell creates the file before echo writes to it, so an empty file means the status
        // is still on its way.
        return std::getline(in, status) && !status.empty();
      },
      timeoutMs);
  DeleteFileW(doneFile.c_str());
  // Only exit status 0 counts as taken. `taken` is left as it was when the shell could not be
  // started.
  taken = ended && status == "0";
  return ended;
}

HWND FocusOfThread(HWND dialog) {
  GUITHREADINFO info{};
  // GetGUIThreadInfo fails unless the size is filled in. It is used because GetFocus sees only the
  // calling thread's own queue.
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

bool ControlEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

bool WaitTillPostedTaken(HWND dialog, int id, DWORD timeoutMs) {
  const HWND button = GetDlgItem(dialog, id);
  // This question is sent, not posted, so it does not queue behind the posted messages and can
  // watch the state while they are worked off.
  const auto pushed = [&] { return (Send(button, BM_GETSTATE) & BST_PUSHED) != 0; };
  const bool before = pushed();
  // Posts the opposite of the present state, so that a change is visible whether the button was
  // pushed or not.
  if (!button || !PostMessageW(button, BM_SETSTATE, before ? FALSE : TRUE, 0)) return false;
  // A button that is gone also ends the wait, since the messages before may have closed the
  // dialog.
  const bool taken = WaitUntil([&] { return !IsWindow(button) || pushed() != before; }, timeoutMs);
  Send(button, BM_SETSTATE, before ? TRUE : FALSE);
  return taken;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    // The condition is tested before the clock, so it runs at least once even with a timeout of 0.
    // The deadline does not cut short a condition that is itself waiting.
    if (condition()) return true;
    if (GetTickCount64() >= deadline) return false;
    Sleep(10);
  }
}

bool DialogBaseUnits(HWND dialog, int widthUnits, int heightUnits, int& baseX, int& baseY) {
  RECT client;
  if (!GetClientRect(dialog, &client)) return false;
  baseX = baseY = 0;
  for (int b = 1; b <= 64; ++b) {
    // Windows scales dialog units by base / 4 across and base / 8 down, rounding as MulDiv does,
    // so each candidate is tried that way. 200 units in a client width of 350 give 7; 100 units in
    // a height of 163 give 13, from 162.5 rounded up. The smallest match is kept.
    if (!baseX && MulDiv(widthUnits, b, 4) == client.right) baseX = b;
    if (!baseY && MulDiv(heightUnits, b, 8) == client.bottom) baseY = b;
  }
  return baseX && baseY;
}

}  // namespace probe
