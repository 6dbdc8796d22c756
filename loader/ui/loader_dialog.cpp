#include "loader/ui/loader_dialog.h"

#include <cstdio>

#include "loader/convert/load_job.h"
#include "loader/flash/erase_job.h"

std::string FormatLogEntry(const hid::LocalTime& t, std::string_view text) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "-----%04d-%02d-%02d  %02d:%02d:%02d:%03d-----\r\n", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.milliseconds);
  std::string entry = stamp;
  entry.append(text);
  entry += "\r\n\r\n";
  return entry;
}

int StatusBitmap(int status) {
  switch (status) {
    case STATUS_FAILED: return IDB_STATUS_FAILED;
    case STATUS_DONE: return IDB_STATUS_DONE;
    default: return IDB_STATUS_BUSY;
  }
}

void LoaderDialog::OnInitDialog() { g_check13 = 1; }

void LoaderDialog::OnBrowse(const std::string& pickedPath) {
  {
    const std::lock_guard<std::mutex> hold(g_fileNameLock);
    g_fileName = pickedPath;
  }
  window_.SetControlText(IDC_FILE_EDIT, pickedPath);
}

void LoaderDialog::OnLoadFile() {
  // One job at a time: the two share the report buffers.
  if (load_.Running() || erase_.Running()) return;
  window_.EnableControl(IDC_LOAD_BUTTON, false);
  window_.EnableControl(IDC_CHECK13, false);
  if (!load_.Start(LoadThreadProc, this)) {
    window_.EnableControl(IDC_LOAD_BUTTON, true);
    window_.EnableControl(IDC_CHECK13, true);
  }
}

void LoaderDialog::OnEraseLoadedData() {
  if (load_.Running() || erase_.Running()) return;
  window_.EnableControl(IDC_ERASE_BUTTON, false);
  if (!erase_.Start(EraseThreadProc, this)) window_.EnableControl(IDC_ERASE_BUTTON, true);
}

void LoaderDialog::OnCheck13(bool checked) { g_check13 = checked ? 1 : 0; }
