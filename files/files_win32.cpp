// Whole files with the wide-character file calls, so that a path with any
// characters opens.
#include <windows.h>

#include <cstdio>

#include "files/whole_file.h"
#include "format/text_encoding.h"

namespace files {
namespace {

struct File {
  HANDLE handle;
  ~File() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

// False for an empty path and for one that is not valid UTF-8.
bool WidePath(const std::string& path, std::wstring& wide) { return !path.empty() && WideFromUtf8(path, wide); }

bool IsFolder(const std::wstring& wide) {
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The path of a file to write or to claim: a valid name that is not a folder.
bool TargetPath(const std::string& path, std::wstring& wide, std::string& reason) {
  if (!WidePath(path, wide)) {
    reason = SystemErrorText(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (IsFolder(wide)) {
    reason = "is a folder";
    return false;
  }
  return true;
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path, const ReadRules& rules, std::string& bytes, std::string& reason) {
  bytes.clear();
  reason.clear();
  std::wstring wide;
  if (!WidePath(path, wide)) {
    reason = SystemErrorText(ERROR_FILE_NOT_FOUND);
    return ReadResult::Missing;
  }
  if (IsFolder(wide)) {
    reason = "is a folder";
    return ReadResult::NotRegular;
  }
  // Share mode 0 refuses a file that another program holds open.
  const DWORD share = rules.refuseWhileWritten ? 0 : FILE_SHARE_READ;
  File file{CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    reason = SystemErrorText(error);
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return ReadResult::Missing;
    return error == ERROR_SHARING_VIOLATION ? ReadResult::BeingWritten : ReadResult::CannotOpen;
  }
  if (GetFileType(file.handle) != FILE_TYPE_DISK) {
    reason = "is not a regular file";
    return ReadResult::NotRegular;
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.handle, &size) || size.QuadPart < 0) {
    reason = SystemErrorText(GetLastError());
    return ReadResult::CannotOpen;
  }
  if (static_cast<unsigned long long>(size.QuadPart) > rules.maxSize) {
    reason = "larger than " + std::to_string(rules.maxSize) + " bytes";
    return ReadResult::TooLarge;
  }
  bytes.resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    if (!ReadFile(file.handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr)) {
      reason = SystemErrorText(GetLastError());
      bytes.clear();
      return ReadResult::CannotOpen;
    }
    if (got == 0) break;  // the file shrank under us: take what is there
    done += got;
  }
  bytes.resize(done);
  return ReadResult::Read;
}

bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size, std::string& reason) {
  reason.clear();
  std::wstring wide;
  if (!TargetPath(path, wide, reason)) return false;
  wchar_t suffix[40];
  std::swprintf(suffix, 40, L".%lu-%lu.tmp", GetCurrentProcessId(), GetTickCount());
  const std::wstring temp = wide + suffix;
  File file{CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) {
    reason = SystemErrorText(GetLastError());
    return false;
  }
  DWORD error = ERROR_SUCCESS;
  for (std::size_t done = 0; error == ERROR_SUCCESS && done < size;) {
    const DWORD chunk = static_cast<DWORD>(size - done > 0x10000000 ? 0x10000000 : size - done);
    DWORD put = 0;
    if (!WriteFile(file.handle, data + done, chunk, &put, nullptr)) error = GetLastError();
    done += put;
  }
  if (error == ERROR_SUCCESS && !FlushFileBuffers(file.handle)) error = GetLastError();
  if (!CloseHandle(file.handle) && error == ERROR_SUCCESS) error = GetLastError();
  file.handle = INVALID_HANDLE_VALUE;
  if (error == ERROR_SUCCESS &&
      !MoveFileExW(temp.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    error = GetLastError();
  if (error != ERROR_SUCCESS) {
    DeleteFileW(temp.c_str());
    reason = SystemErrorText(error);
    return false;
  }
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION info[2];
  const std::string* paths[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    std::wstring wide;
    if (!WidePath(*paths[i], wide)) return false;
    File file{CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file.handle, &info[i])) return false;
  }
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

bool SameTarget(const std::string& a, const std::string& b) {
  if (SameFile(a, b)) return true;
  // Where either names no file yet: the same full path, as Windows compares
  // names, without regard to case.
  std::wstring full[2];
  const std::string* paths[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    std::wstring wide;
    if (!WidePath(*paths[i], wide)) return false;
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return false;
    full[i].resize(length);
    const DWORD written = GetFullPathNameW(wide.c_str(), length, full[i].data(), nullptr);
    if (written == 0 || written >= length) return false;
    full[i].resize(written);
  }
  return CompareStringOrdinal(full[0].c_str(), -1, full[1].c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace files

#include "files/file_lock.h"

namespace files {

// The claim is a hidden file beside the claimed one, "NAME.lock", opened
// without sharing and deleted when its handle closes (also when the program
// is killed). The claimed file itself stays free, so that replacing it whole
// works while the claim is held.
bool FileLock::Take(const std::string& path, std::string& reason) {
  Release();
  reason.clear();
  std::wstring wide;
  if (!TargetPath(path, wide, reason)) return false;
  const std::wstring claim = wide + L".lock";
  HANDLE h = CreateFileW(claim.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A claim that another program holds, or one that is just going away.
    const bool held = error == ERROR_SHARING_VIOLATION ||
                      (error == ERROR_ACCESS_DENIED && GetFileAttributesW(claim.c_str()) != INVALID_FILE_ATTRIBUTES);
    reason = held ? "another program is using it" : SystemErrorText(error);
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  path_ = path;
  return true;
}

bool FileLock::Replace(const std::uint8_t* data, std::size_t size, std::string& reason) {
  return WriteWholeFile(path_, data, size, reason);
}

void FileLock::Release() {
  if (handle_ == -1) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
  created_ = false;
}

}  // namespace files
