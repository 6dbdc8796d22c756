// The barcode list read with the wide-character file calls, so that a path
// with any characters opens. Share mode 0: while another program holds the
// file open, the open fails and the list counts as not there.
#include <windows.h>

#include <climits>

#include "loader/convert/list_file.h"

namespace {

struct File {
  HANDLE handle;
  ~File() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

// False for an empty path and for one that is not valid UTF-8.
bool WidePath(const std::string& path, std::wstring& wide) {
  if (path.empty() || path.size() > INT_MAX) return false;
  const int length = static_cast<int>(path.size());
  const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, nullptr, 0);
  if (needed <= 0) return false;
  wide.resize(static_cast<std::size_t>(needed));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, wide.data(), needed) == needed;
}

}  // namespace

ListFileStatus ReadListFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  std::wstring widePath;
  if (!WidePath(path, widePath)) return ListFileStatus::CannotOpen;
  File file{CreateFileW(widePath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) return ListFileStatus::CannotOpen;
  // Only a file on disk has a size to check; a device or a pipe is refused.
  if (GetFileType(file.handle) != FILE_TYPE_DISK) return ListFileStatus::CannotOpen;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.handle, &size) || size.QuadPart < 0) return ListFileStatus::CannotOpen;
  if (static_cast<unsigned long long>(size.QuadPart) > MAX_LIST_FILE_SIZE) return ListFileStatus::TooLarge;

  bytes.resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    if (!ReadFile(file.handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr)) {
      bytes.clear();
      return ListFileStatus::CannotOpen;
    }
    if (got == 0) break;  // the file shrank under us: take what is there
    done += got;
  }
  bytes.resize(done);
  return ListFileStatus::Read;
}
