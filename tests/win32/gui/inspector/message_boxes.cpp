/*
 * Reads and answers another process's message boxes by walking the top-level windows. MessageBoxes
 * makes one pass and copies what each box shows; WaitForMessageBox repeats that pass until a box
 * turns up, and AnswerOk clicks OK and polls the window. Nothing is kept between calls, so a
 * ShownBox may outlive its window.
 */
#include "message_boxes.h"

#include "window_probe.h"

namespace probe {

namespace {

// The control that holds a box's text.
constexpr int MESSAGE_TEXT_ID = 0xFFFF;

struct Collect {
  DWORD processId;
  HWND mainDialog;
  std::vector<ShownBox>* boxes;
};

std::wstring BoxText(HWND box) {
  if (const HWND text = GetDlgItem(box, MESSAGE_TEXT_ID)) return Text(text);
  // Without that id, takes the first static control with text, which passes over an empty one such
  // as an icon.
  for (const Control& c : ListControls(box))
    if (_wcsicmp(c.className.c_str(), L"Static") == 0 && !c.text.empty()) return c.text;
  return {};
}

BOOL CALLBACK CollectBox(HWND window, LPARAM context) {
  auto& collect = *reinterpret_cast<Collect*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // "#32770" is the system's class for dialogs, message boxes included. TRUE keeps the enumeration
  // going; FALSE would end it.
  if (owner != collect.processId || window == collect.mainDialog || !IsWindowVisible(window) ||
      ClassName(window) != L"#32770")
    return TRUE;
  ShownBox box;
  box.window = window;
  box.caption = Text(window);
  box.text = BoxText(window);
  box.owner = GetWindow(window, GW_OWNER);
  for (const Control& c : ListControls(window))
    if (_wcsicmp(c.className.c_str(), L"Button") == 0 && c.visible) box.buttons.push_back(c.id);
  collect.boxes->push_back(box);
  return TRUE;
}

}  // namespace

std::vector<ShownBox> MessageBoxes(DWORD processId, HWND mainDialog) {
  std::vector<ShownBox> boxes;
  Collect collect{processId, mainDialog, &boxes};
  EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&collect));
  return boxes;
}

bool WaitForMessageBox(DWORD processId, HWND mainDialog, DWORD timeoutMs, ShownBox& box) {
  return WaitUntil(
      [&] {
        const std::vector<ShownBox> boxes = MessageBoxes(processId, mainDialog);
        if (boxes.empty()) return false;
        // Written only on success; after a timeout the caller's box is unchanged.
        box = boxes.front();
        return true;
      },
      timeoutMs);
}

bool AnswerOk(const ShownBox& box, DWORD timeoutMs) {
  if (!Click(box.window, IDOK)) return false;
  // A box that is merely hidden counts as gone too.
  return WaitUntil([&] { return !IsWindow(box.window) || !IsWindowVisible(box.window); }, timeoutMs);
}

}  // namespace probe
