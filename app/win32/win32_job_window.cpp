#include "app/win32/win32_job_window.h"

#include "app/win32/dialog_frame.h"
#include "app/win32/program_name.h"
#include "format/text_encoding.h"

void Win32JobWindow::ShowMessage(std::string_view text) {
  const std::string owned(text);  // lives until the dialog has closed the box
  SendMessageW(dialog_, WM_SHOW_MESSAGE, 0, reinterpret_cast<LPARAM>(&owned));
}

void Win32JobWindow::ShowUnownedMessage(std::string_view text) {
  MessageBoxW(nullptr, WideFromUtf8(text).c_str(), ProgramName().c_str(), MB_OK);
}

void Win32JobWindow::AppendLog(std::string_view text) {
  const std::string owned(text);
  SendMessageW(dialog_, WM_APPEND_LOG, 0, reinterpret_cast<LPARAM>(&owned));
}

void Win32JobWindow::SetStatus(int status) { SendMessageW(dialog_, WM_SET_STATUS, static_cast<WPARAM>(status), 0); }

void Win32JobWindow::SetControlText(int id, std::string_view text) {
  // From a worker the system carries this to the dialog's thread and waits.
  SetDlgItemTextW(dialog_, id, WideFromUtf8(text).c_str());
}

std::string Win32JobWindow::ControlText(int id) {
  const HWND control = GetDlgItem(dialog_, id);
  const int length = GetWindowTextLengthW(control);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return Utf8FromWide(text);
}

void Win32JobWindow::EnableControl(int id, bool enable) { EnableDialogControl(dialog_, id, enable); }
