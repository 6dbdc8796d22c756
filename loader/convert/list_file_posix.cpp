/*
 * Reads a regular file whole through POSIX calls, checking type and size on the open descriptor
 * before any byte is read.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "loader/convert/list_file.h"

namespace {

// Closes the descriptor on every return path; a negative one was never opened.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

ListFileStatus ReadListFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  if (path.empty()) return ListFileStatus::CannotOpen;
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return ListFileStatus::CannotOpen;
  struct stat info {};
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return ListFileStatus::CannotOpen;
  if (static_cast<unsigned long long>(info.st_size) > MAX_LIST_FILE_SIZE)
    return ListFileStatus::TooLarge;
  bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  // read may deliver fewer bytes than asked, so it is repeated from `done` on.
  while (done < bytes.size()) {
    ssize_t got = ::read(file.fd, bytes.data() + done, bytes.size() - done);
    if (got < 0) return ListFileStatus::CannotOpen;
    if (got == 0) break;  // the file shrank under us: take what is there
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return ListFileStatus::Read;
}
