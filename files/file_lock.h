#pragma once
// An exclusive claim on a file, held by one program at a time: a second
// program asking for the same file is refused at once, never made to wait.
// A claim leaves no trace of its own: on POSIX systems the file itself is
// locked, created (empty) when missing and removed again at release if it is
// still empty; on Windows a hidden NAME.lock beside it is held open and goes
// when it is closed. The holder replaces the file through Replace, which
// keeps the claim on the new file.
#include <cstddef>
#include <cstdint>
#include <string>

namespace files {

class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // False with the reason when the file is held elsewhere, is not a regular
  // file or cannot be opened at all.
  bool Take(const std::string& path, std::string& reason);
  void Release();
  // WriteWholeFile of the claimed file, the claim held throughout.
  bool Replace(const std::uint8_t* data, std::size_t size, std::string& reason);

 private:
  std::intptr_t handle_ = -1;
  bool created_ = false;
  std::string path_;
};

}  // namespace files
