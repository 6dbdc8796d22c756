// inspector: drives a dialog of another program from the command line, for
// tests and for looking by hand, without pixels. Output is UTF-8, one fact a
// line.
// Commands: see USAGE.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "message_boxes.h"
#include "program_resources.h"
#include "screenshot.h"
#include "window_probe.h"

namespace {

constexpr char USAGE[] =
    "usage: inspector COMMAND ...\n"
    "  wait TITLE [SECONDS]                 the dialog is up and visible\n"
    "  controls TITLE                       every control: id, class, style, state, rect, text\n"
    "  text TITLE ID                        a control's text\n"
    "  settext TITLE ID TEXT                type TEXT into a control (WM_SETTEXT)\n"
    "  click TITLE ID                       BM_CLICK\n"
    "  mouse TITLE ID                       a real click: the pointer moved there and pressed (xdotool)\n"
    "  waittext TITLE ID TEXT [SECONDS]     until the control's text holds TEXT\n"
    "  lamp TITLE                           the status lamp's bitmap\n"
    "  boxes TITLE                          the message boxes of the dialog's program\n"
    "  ok TITLE [SECONDS]                   wait for a message box, show it, press OK\n"
    "  key TITLE ID enter|escape            a key pressed on a control\n"
    "  close TITLE                          the close box (WM_CLOSE)\n"
    "  shot TITLE FILE.bmp                  a picture of the dialog\n"
    "  template EXE [ID]                    the compiled dialog template, field by field\n"
    "Exit status: 0 done, 1 not found or timed out, 2 wrong usage.\n";

// Scripts depend on these values, and the last line of USAGE repeats them; change both together.
constexpr int EXIT_DONE = 0;
constexpr int EXIT_NOT_FOUND = 1;
constexpr int EXIT_USAGE = 2;
constexpr DWORD DEFAULT_WAIT_MS = 10000;
constexpr int STATUS_BUTTON_ID = 1016;
constexpr int DIALOG_ID = 102;

// Converts in two calls, the first only to learn the byte count. The length is passed explicitly,
// so no terminating NUL is counted or written. The flush lets a reader at the other end of a pipe
// see each line at once, even while a later step still waits.
void Print(const std::wstring& line) {
  const std::wstring text = line + L"\n";
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr, nullptr);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

// Eight digits with leading zeros, so 255 gives 0x000000FF. That is ten characters and a NUL,
// which fits the 16 of the buffer.
std::wstring Hex(DWORD value) {
  wchar_t text[16];
  std::swprintf(text, 16, L"0x%08X", value);
  return text;
}

// CR and LF shown as \r and \n, so that a text stays on its line.
std::wstring OneLine(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    if (c == L'\r') out += L"\\r";
    else if (c == L'\n') out += L"\\n";
    else out += c;
  }
  return out;
}

// Reads an optional argument in seconds: "3" gives 3000, a missing one gives the default 10000,
// and text that is no number gives 0. The product has 32 bits, so the largest whole number of
// seconds that fits is 4294967.
DWORD Milliseconds(const std::vector<std::wstring>& args, std::size_t at) {
  return args.size() > at ? static_cast<DWORD>(std::wcstoul(args[at].c_str(), nullptr, 10) * 1000) : DEFAULT_WAIT_MS;
}

// Prints the failure itself, so a caller that gets null only has to return its exit status.
HWND Dialog(const std::wstring& title, DWORD waitMs = DEFAULT_WAIT_MS) {
  const HWND dialog = probe::WaitForDialog(title, 0, waitMs);
  if (!dialog) Print(L"no visible dialog \"" + title + L"\"");
  return dialog;
}

// Gives 0 when the window no longer exists, since the call then leaves id as it was set.
DWORD ProcessOf(HWND window) {
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  return id;
}

// Button ids are joined by commas, so a box with IDOK and IDCANCEL prints buttons=1,2. The text
// goes through OneLine because a message often has several lines. The owner's handle is cut to 32
// bits for printing, which loses nothing, as window handles carry no more than that.
void PrintBox(const probe::ShownBox& box) {
  std::wstring buttons;
  for (int id : box.buttons) buttons += (buttons.empty() ? L"" : L",") + std::to_wstring(id);
  Print(L"box caption=\"" + box.caption + L"\" owner=" +
        Hex(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(box.owner))) + L" buttons=" + buttons + L" text=\"" +
        OneLine(box.text) + L"\"");
}

// A nonzero ordinal wins and is printed as #128, say; 0 means that the value is a name, which is
// printed in quotes.
std::wstring NameOrId(const probe::NameOrOrdinal& value) {
  return value.ordinal ? L"#" + std::to_wstring(value.ordinal) : L"\"" + value.name + L"\"";
}

int PrintTemplate(const std::wstring& exe, int id) {
  probe::ResourceModule module(exe);
  const std::vector<WORD> languages = module.Languages(RT_DIALOG, id);
  // Must come before languages.front(), which needs a list that is not empty. When the dialog
  // exists in several languages, only the first one listed is printed.
  if (!module.IsOpen() || languages.empty()) {
    Print(L"no dialog " + std::to_wstring(id) + L" in " + exe);
    return EXIT_NOT_FOUND;
  }
  probe::DialogTemplate d;
  if (!probe::ParseDialogTemplate(module.Resource(RT_DIALOG, id, languages.front()), d)) {
    Print(L"dialog " + std::to_wstring(id) + L" is not an extended template");
    return EXIT_NOT_FOUND;
  }
  Print(L"dialog " + std::to_wstring(id) + L" language=" + Hex(languages.front()) + L" at " + std::to_wstring(d.x) +
        L"," + std::to_wstring(d.y) + L" size " + std::to_wstring(d.cx) + L"x" + std::to_wstring(d.cy) + L" style=" +
        Hex(d.style) + L" exstyle=" + Hex(d.exStyle) + L" caption=\"" + d.title + L"\" font=" +
        std::to_wstring(d.pointSize) + L",\"" + d.typeface + L"\"");
  for (const probe::TemplateItem& item : d.items)
    Print(L"  id=" + std::to_wstring(static_cast<int>(item.id)) + L" class=" + NameOrId(item.windowClass) + L" at " +
          std::to_wstring(item.x) + L"," + std::to_wstring(item.y) + L" size " + std::to_wstring(item.cx) + L"x" +
          std::to_wstring(item.cy) + L" style=" + Hex(item.style) + L" text=" + NameOrId(item.text));
  return EXIT_DONE;
}

// Returns the exit status and leaves printing the usage to wmain. Each branch checks its own
// argument count, so a known command with the wrong count falls through to the last else. That
// happens after the dialog was found: with no such dialog the status is EXIT_NOT_FOUND, even for
// an unknown command.
int Run(const std::vector<std::wstring>& args) {
  if (args.size() < 2) return EXIT_USAGE;
  const std::wstring& command = args[0];
  // Handled before the dialog lookup because its argument is a program file, not the title of a
  // running dialog.
  if (command == L"template") return PrintTemplate(args[1], args.size() > 2 ? _wtoi(args[2].c_str()) : DIALOG_ID);

  // Only wait takes its seconds here. For other commands the third argument is something else,
  // such as a control id or a file name; ok uses it for the message box, not for the dialog.
  const HWND dialog = Dialog(args[1], command == L"wait" ? Milliseconds(args, 2) : DEFAULT_WAIT_MS);
  if (!dialog) return EXIT_NOT_FOUND;
  // Commands whose third argument is no id, such as shot, get a meaningless number here, usually
  // 0, and do not use it.
  const int id = args.size() > 2 ? _wtoi(args[2].c_str()) : 0;

  if (command == L"wait") {
    Print(L"dialog " + Hex(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(dialog))) + L" process " +
          std::to_wstring(ProcessOf(dialog)));
  } else if (command == L"controls") {
    for (const probe::Control& c : probe::ListControls(dialog))
      Print(L"id=" + std::to_wstring(c.id) + L" class=" + c.className + L" style=" + Hex(c.style) +
            (c.visible ? L" visible" : L" hidden") + (c.enabled ? L" enabled" : L" disabled") + L" checked=" +
            std::to_wstring(c.checked) + L" rect=" + std::to_wstring(c.rect.left) + L"," + std::to_wstring(c.rect.top) +
            L"," + std::to_wstring(c.rect.right) + L"," + std::to_wstring(c.rect.bottom) + L" text=\"" +
            OneLine(c.text) + L"\"");
  } else if (command == L"text" && args.size() == 3) {
    Print(probe::ControlText(dialog, id));
  } else if (command == L"settext" && args.size() == 4) {
    if (!probe::SetControlText(dialog, id, args[3])) return EXIT_NOT_FOUND;
  } else if (command == L"click" && args.size() == 3) {
    if (!probe::Click(dialog, id)) return EXIT_NOT_FOUND;
  } else if (command == L"mouse" && args.size() == 3) {
    // The press comes through the X server; what it does shows after this returns.
    if (!probe::BringToFront(dialog) || !probe::ClickWithMouse(dialog, id)) return EXIT_NOT_FOUND;
  } else if (command == L"waittext" && args.size() >= 4) {
    // The text is read afresh at each try, and holding args[3] anywhere in it is enough. "waittext
    // T 1001 done 30" waits up to 30000 ms, and without the 30 up to 10000 ms.
    const bool found = probe::WaitUntil(
        [&] { return probe::ControlText(dialog, id).find(args[3]) != std::wstring::npos; }, Milliseconds(args, 4));
    Print(found ? L"found" : L"not found");
    if (!found) return EXIT_NOT_FOUND;
  } else if (command == L"lamp") {
    // Prints the number kept in the button's user data, not a picture. A missing button also
    // prints 0, with status EXIT_DONE.
    Print(std::to_wstring(GetWindowLongPtrW(GetDlgItem(dialog, STATUS_BUTTON_ID), GWLP_USERDATA)));
  } else if (command == L"boxes") {
    // Takes one look without waiting; when no box is up, it prints nothing and still ends with
    // EXIT_DONE.
    for (const probe::ShownBox& box : probe::MessageBoxes(ProcessOf(dialog), dialog)) PrintBox(box);
  } else if (command == L"ok") {
    probe::ShownBox box;
    // The optional seconds limit only the wait for the box to appear; its closing has the fixed
    // default. The box is printed before it is answered, so its text is reported even when
    // pressing OK fails.
    if (!probe::WaitForMessageBox(ProcessOf(dialog), dialog, Milliseconds(args, 2), box)) {
      Print(L"no message box");
      return EXIT_NOT_FOUND;
    }
    PrintBox(box);
    if (!probe::AnswerOk(box, DEFAULT_WAIT_MS)) return EXIT_NOT_FOUND;
  } else if (command == L"key" && args.size() == 4) {
    // 0 stands for a key name that is not known and leads to the usage text.
    const WORD key = args[3] == L"enter" ? VK_RETURN : args[3] == L"escape" ? VK_ESCAPE : 0;
    if (!key) return EXIT_USAGE;
    if (!probe::PostKey(dialog, id, key)) return EXIT_NOT_FOUND;
  } else if (command == L"close") {
    // Posted, not sent: a sent message would hold this program until the dialog had handled it,
    // for instance while a question box is open. Success means only that the request was queued.
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  } else if (command == L"shot" && args.size() == 3) {
    if (!probe::SaveScreenshot(dialog, args[2])) return EXIT_NOT_FOUND;
  } else {
    return EXIT_USAGE;
  }
  return EXIT_DONE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Has to be set before Run prints: in text mode the C runtime would turn each LF into CR LF.
  _setmode(_fileno(stdout), _O_BINARY);  // LF line ends, bytes as they are
  // Leaves out the program's own name, so args[0] is the command and args[1] its title or file.
  const std::vector<std::wstring> args(argv + 1, argv + argc);
  const int status = Run(args);
  // Goes to stderr, so that stdout carries nothing but results.
  if (status == EXIT_USAGE) std::fputs(USAGE, stderr);
  return status;
}
