/*
 * Runs the dialog as a message switch: DialogProc finds the object behind the window, OnMessage
 * sorts the messages, and the handlers work on the controls or pass the click to m_logic.
 * Messages, log entries and lamp changes come back as window messages and are shown on the
 * dialog's thread. Closing asks m_close first; if it has to wait, a later timer message leads to
 * the same Destroy. The object must outlive its window, which holds a bare pointer to it.
 */
#include "loader/ui/win32/quenlar_dlg.h"

#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>

#include "app/win32/dialog_frame.h"
#include "app/win32/file_filter.h"
#include "app/win32/iconic_paint.h"
#include "app/win32/program_name.h"
#include "format/text_encoding.h"

namespace {

// Room for a long path from the file picker.
constexpr DWORD PICKED_PATH_CAPACITY = 32768;

// A dialog procedure's own return value only says that the message was handled. The result meant
// for the sender has to be stored in DWLP_MSGRESULT before returning TRUE.
LRESULT FromDialog(HWND dialog, LRESULT result) {
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
  return TRUE;
}

}  // namespace

CQuenlarDlg::CQuenlarDlg(hid::Platform& platform, std::function<void(const std::string&)> trace)
    : m_hIcon(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      m_logic(m_jobWindow, platform, std::move(trace)) {}

// Only the bitmap is freed: an icon from LoadIconW is shared and is not the dialog's to destroy.
CQuenlarDlg::~CQuenlarDlg() {
  if (m_statusBitmap) DeleteObject(m_statusBitmap);
}

HWND CQuenlarDlg::Create() {
  // `this` travels as the creation parameter and reaches DialogProc as the lParam of
  // WM_INITDIALOG.
  return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_QUENLAR_DIALOG), nullptr, DialogProc,
                            reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CQuenlarDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CQuenlarDlg*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    self->m_hWnd = window;
  }
  // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG, when no pointer is stored yet.
  // They get FALSE, the default handling.
  auto* self = reinterpret_cast<CQuenlarDlg*>(GetWindowLongPtrW(window, DWLP_USER));
  return self ? self->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR CQuenlarDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return InitDialogCentred(m_hWnd, [this] { return OnInitDialog(); });
    case WM_PAINT: return OnPaint();
    case WM_QUERYDRAGICON: return reinterpret_cast<INT_PTR>(OnQueryDragIcon());
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_SHOW_MESSAGE: return FromDialog(m_hWnd, OnShowMessage(wParam, lParam));
    case WM_APPEND_LOG: return FromDialog(m_hWnd, OnAppendLog(wParam, lParam));
    case WM_SET_STATUS: return FromDialog(m_hWnd, OnSetStatus(wParam, lParam));
    case WM_DRAWITEM:
      if (wParam != IDC_STATUS_BUTTON) return FALSE;
      DrawStatusButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return TRUE;
    case WM_CLOSE: OnClose(); return TRUE;
    case WM_TIMER:
      if (m_close.JobEnded(m_hWnd, wParam)) Destroy();
      return TRUE;
    // The quit message makes GetMessageW return 0, which ends the application's message loop.
    case WM_DESTROY: PostQuitMessage(0); return TRUE;
    default: return FALSE;
  }
}

void CQuenlarDlg::OnCommand(int id, int code) {
  // Controls send other notifications through WM_COMMAND too, such as an edit field's changes.
  // BN_CLICKED is 0, so the IDOK and IDCANCEL that the dialog manager sends by itself pass as
  // well.
  if (code != BN_CLICKED) return;
  switch (id) {
    case IDC_BROWSE_BUTTON: OnBrowse(); break;
    case IDC_LOAD_BUTTON: OnLoadFile(); break;
    case IDC_CLEAR_LOG_BUTTON: OnClearLog(); break;
    case IDC_ERASE_BUTTON: OnEraseLoadedData(); break;
    case IDC_CHECK13: OnCheck13(); break;
    // OnOK and OnCancel end the dialog. Enter and Escape never get here:
    // the application's PreTranslateMessage takes them first.
    case IDOK:
    case IDCANCEL: OnClose(); break;
    default: break;
  }
}

BOOL CQuenlarDlg::OnInitDialog() {
  // The window handle exists only from here on. Attaching comes before m_logic.OnInitDialog, so
  // that whatever that reports has a window to go to.
  m_jobWindow.Attach(m_hWnd);
  SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  SendDlgItemMessageW(m_hWnd, IDC_LOG_EDIT, EM_SETLIMITTEXT, 0xFFFFFFFF, 0);
  // g_outReport and g_inReport are the link's own static buffers: bound already.
  LoadStatusBitmap(IDB_STATUS_DONE);
  // Setting the tick this way sends no BN_CLICKED, so OnCheck13 does not run for it.
  CheckDlgButton(m_hWnd, IDC_CHECK13, BST_CHECKED);
  DragAcceptFiles(m_hWnd, TRUE);
  m_logic.OnInitDialog();
  return TRUE;
}

bool CQuenlarDlg::OnPaint() { return PaintIconIfIconic(m_hWnd, m_hIcon); }

HCURSOR CQuenlarDlg::OnQueryDragIcon() const { return static_cast<HCURSOR>(m_hIcon); }

void CQuenlarDlg::OnBrowse() {
  const std::wstring filter = OpenFileFilter(FILE_DIALOG_FILTER);
  const std::wstring extension = WideFromUtf8(FILE_DIALOG_DEFAULT_EXTENSION);
  // Filled with zeros because the picker reads the buffer as the name to propose: an empty string
  // proposes none.
  std::wstring path(PICKED_PATH_CAPACITY, L'\0');
  OPENFILENAMEW request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = m_hWnd;
  request.lpstrFilter = filter.c_str();
  request.nFilterIndex = 1;
  request.lpstrFile = path.data();
  request.nMaxFile = PICKED_PATH_CAPACITY;
  request.lpstrDefExt = extension.c_str();
  // Without OFN_NOCHANGEDIR the picker could move the process's current directory, and relative
  // paths would then lead elsewhere.
  request.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&request)) return;  // cancelled: nothing changes
  // Cuts the buffer at the terminator; otherwise the path would keep all 32768 characters, nulls
  // included.
  path.resize(path.find(L'\0'));
  m_logic.OnBrowse(Utf8FromWide(path));
}

void CQuenlarDlg::OpenList(const std::string& path) { m_logic.OnBrowse(path); }

// The first file dropped; a folder or several files change nothing.
void CQuenlarDlg::OnDropFiles(HDROP drop) {
  if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
    // The first call gives the length without the terminator, hence the + 1; the second gives the
    // characters copied, again without it. For C:\a.txt the buffer holds 9 and is cut back to 8.
    std::wstring path(DragQueryFileW(drop, 0, nullptr, 0) + 1, L'\0');
    path.resize(DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (!path.empty() && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      OpenList(Utf8FromWide(path));
  }
  // Frees the drop's memory, also when the drop was ignored.
  DragFinish(drop);
}

void CQuenlarDlg::OnLoadFile() { m_logic.OnLoadFile(); }

void CQuenlarDlg::OnClearLog() { SetDlgItemTextW(m_hWnd, IDC_LOG_EDIT, L""); }

void CQuenlarDlg::OnEraseLoadedData() { m_logic.OnEraseLoadedData(); }

void CQuenlarDlg::OnCheck13() { m_logic.OnCheck13(IsDlgButtonChecked(m_hWnd, IDC_CHECK13) == BST_CHECKED); }

LRESULT CQuenlarDlg::OnShowMessage(WPARAM, LPARAM lParam) {
  // The box runs its own message loop until the user dismisses it. The dialog's messages are still
  // handled meanwhile, but the keys do not pass through PreTranslateMessage, so Enter and Escape
  // work in the box.
  MessageBoxW(m_hWnd, WideFromUtf8(SentText(lParam)).c_str(), ProgramName().c_str(), MB_OK);
  return 0;
}

LRESULT CQuenlarDlg::OnAppendLog(WPARAM, LPARAM lParam) {
  const std::wstring entry = WideFromUtf8(FormatLogEntry(m_logic.Platform().Now(), SentText(lParam)));
  const HWND log = GetDlgItem(m_hWnd, IDC_LOG_EDIT);
  const auto end = static_cast<WPARAM>(GetWindowTextLengthW(log));
  // An empty selection at the very end turns the replacement below into an append, wherever the
  // user had put the caret.
  SendMessageW(log, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageW(log, EM_SCROLLCARET, 0, 0);
  SendMessageW(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(entry.c_str()));
  return 0;
}

LRESULT CQuenlarDlg::OnSetStatus(WPARAM wParam, LPARAM) {
  LoadStatusBitmap(StatusBitmap(static_cast<int>(wParam)));
  return 0;
}

// The lamp's bitmap ID stays in the button's user data, so that a test can
// read the lamp from outside the process.
void CQuenlarDlg::LoadStatusBitmap(int bitmapId) {
  // If loading fails the handle is null: the old picture goes all the same, and DrawStatusButton
  // then leaves the button blank.
  const HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(bitmapId));
  if (m_statusBitmap) DeleteObject(m_statusBitmap);
  m_statusBitmap = bitmap;
  const HWND button = GetDlgItem(m_hWnd, IDC_STATUS_BUTTON);
  SetWindowLongPtrW(button, GWLP_USERDATA, bitmapId);
  InvalidateRect(button, nullptr, TRUE);
}

// The bitmap at the button's top left, as a bitmap button draws its one
// picture; the rest of the button in the dialog's face colour. The bitmap
// is made for 96 DPI: on a larger scale the dialog's font, and with it
// every control, grows, and so does the picture, within the button.
void CQuenlarDlg::DrawStatusButton(const DRAWITEMSTRUCT& item) const {
  const RECT& area = item.rcItem;
  FillRect(item.hDC, &area, GetSysColorBrush(COLOR_BTNFACE));
  if (!m_statusBitmap) return;
  BITMAP picture;
  GetObjectW(m_statusBitmap, sizeof picture, &picture);
  const int dpi = GetDeviceCaps(item.hDC, LOGPIXELSY);
  // A picture 48 pixels high at 144 DPI becomes 48 * 144 / 96 = 72 pixels, or less if the button
  // is narrower or lower than that.
  const LONG side = std::min({static_cast<LONG>(MulDiv(picture.bmHeight, dpi, USER_DEFAULT_SCREEN_DPI)),
                              area.right - area.left, area.bottom - area.top});
  const HDC source = CreateCompatibleDC(item.hDC);
  const HGDIOBJ before = SelectObject(source, m_statusBitmap);
  SetStretchBltMode(item.hDC, COLORONCOLOR);  // the disc stays in its one pure colour
  StretchBlt(item.hDC, area.left, area.top, side, side, source, 0, 0, picture.bmWidth, picture.bmHeight, SRCCOPY);
  // The bitmap must be out of the device context before that is deleted, and before
  // LoadStatusBitmap can delete the bitmap: GDI does not delete one that is still selected.
  SelectObject(source, before);
  DeleteDC(source);
}

void CQuenlarDlg::OnClose() {
  // If closing has to wait, nothing is destroyed here; the WM_TIMER case does it once JobEnded
  // says so.
  if (m_close.MayCloseNow(m_hWnd)) Destroy();
}

void CQuenlarDlg::Destroy() {
  m_logic.WaitForJobs();  // ended already: this only reaps the thread
  DestroyWindow(m_hWnd);
}
