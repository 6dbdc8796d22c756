#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "files/file_lock.h"
#include "files/whole_file.h"

namespace files {
namespace {

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string SystemText(int error) { return std::strerror(error); }

// One file on the disk, whatever names it has.
bool SameNode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool SameStat(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         SameNode(a, b);
}

// A writer opening the file breaks our read lease, and the kernel tells us
// with SIGIO, whose default action ends the program. The writer waits until
// we let go, so the signal carries nothing we need.
void IgnoreLeaseBreaks() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (::sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      ::sigemptyset(&ignore.sa_mask);
      ::sigaction(SIGIO, &ignore, nullptr);
    }
  });
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path, const ReadRules& rules, std::string& bytes, std::string& reason) {
  bytes.clear();
  reason.clear();
  if (path.empty()) {
    reason = SystemText(ENOENT);
    return ReadResult::Missing;
  }
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer.
  Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0) {
    reason = SystemText(errno);
    return errno == ENOENT ? ReadResult::Missing : ReadResult::CannotOpen;
  }
  struct stat before {};
  if (::fstat(file.fd, &before) != 0) {
    reason = SystemText(errno);
    return ReadResult::CannotOpen;
  }
  if (!S_ISREG(before.st_mode)) {
    reason = S_ISDIR(before.st_mode) ? "is a folder" : "is not a regular file";
    return ReadResult::NotRegular;
  }
  if (static_cast<unsigned long long>(before.st_size) > rules.maxSize) {
    reason = "larger than " + std::to_string(rules.maxSize) + " bytes";
    return ReadResult::TooLarge;
  }
  bool leased = false;
  if (rules.refuseWhileWritten) {
    // A read lease cannot be had while any process has the file open for
    // writing. Where leases are not available (another owner, a file system
    // without them), the size and time check below still catches a writer.
    IgnoreLeaseBreaks();
    if (::fcntl(file.fd, F_SETLEASE, F_RDLCK) == 0) {
      leased = true;
    } else if (errno == EAGAIN) {
      reason = "another program has it open for writing";
      return ReadResult::BeingWritten;
    }
  }
  bytes.resize(static_cast<std::size_t>(before.st_size));
  std::size_t done = 0;
  int readError = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(file.fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      readError = errno;
      break;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  struct stat after {};
  const bool statted = ::fstat(file.fd, &after) == 0;
  if (leased) ::fcntl(file.fd, F_SETLEASE, F_UNLCK);
  if (readError != 0) {
    bytes.clear();
    reason = SystemText(readError);
    return ReadResult::CannotOpen;
  }
  bytes.resize(done);
  if (rules.refuseWhileWritten &&
      (!statted || !SameStat(before, after) || static_cast<unsigned long long>(before.st_size) != done)) {
    bytes.clear();
    reason = "it changed while it was read";
    return ReadResult::BeingWritten;
  }
  return ReadResult::Read;
}

namespace {

// The file a link points to, so that replacing it keeps the link; also
// where that file does not exist yet, as the shell's > follows a link.
std::string ResolvedTarget(const std::string& path) {
  std::string resolved = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return resolved;
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(resolved, error);
    if (error) return resolved;
    resolved = target.is_absolute() ? target.string()
                                    : (std::filesystem::path(resolved).parent_path() / target).string();
  }
  return resolved;
}

// A signal that ends the program would leave the temporary file behind, a
// fragment beside the old file: held back in this thread until it is
// renamed or removed, then taken as it comes.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t ending;
    ::sigemptyset(&ending);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaddset(&ending, signal);
    ::pthread_sigmask(SIG_BLOCK, &ending, &before_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

namespace {

// A file size limit (ulimit -f) would end the program by SIGXFSZ in the
// middle of a write; ignored, the write fails with EFBIG and says so.
void IgnoreFileSizeSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      ::sigemptyset(&ignore.sa_mask);
      ::sigaction(SIGXFSZ, &ignore, nullptr);
    }
  });
}

constexpr char TEMPORARY_PREFIX[] = ".quenlar-";

// A name for the new file beside the old one, short whatever the old name's
// length, so that a name of 255 bytes can still be replaced.
std::string TemporaryName(const std::string& folder, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  char name[40];
  std::snprintf(name, sizeof name, "/%s%x-%x", TEMPORARY_PREFIX, static_cast<unsigned>(::getpid()),
                counter++ + attempt);
  return folder + name;
}

// A kill in the microseconds between naming the whole new file and renaming
// it over the old one (or during a write where the file system has no
// unnamed files) leaves one of our temporary files behind: the next write
// into the folder removes those of programs that are gone. Only our user's,
// and only while the program that made it does not run.
void RemoveLeftTemporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::size_t prefix = sizeof TEMPORARY_PREFIX - 1;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.substr(0, prefix) != TEMPORARY_PREFIX) continue;
    unsigned long pid = 0;
    const auto [end, problem] = std::from_chars(name.data() + prefix, name.data() + name.size(), pid, 16);
    if (problem != std::errc() || end == name.data() + prefix || *end != '-' || pid == 0) continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid())
      continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size, int& error) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t put = ::write(fd, data + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      error = errno;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// Gives the unnamed file `fd` the name `name`, which must be free: 0 or errno.
int LinkAs(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  // Without /proc only a privileged program may link a descriptor.
  if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return errno;
}

// Gives the unnamed file `fd` a temporary name in `folder`.
int LinkUnnamed(int fd, const std::string& folder, std::string& temp) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    temp = TemporaryName(folder, attempt);
    const int error = LinkAs(fd, temp);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

// WriteWholeFile; with `locked`, the new file is flock()ed before it takes
// the old one's name and its descriptor is handed out open, so that a claim
// on the file never lapses while it is replaced. Where the file system
// allows it the new file has no name until it is whole (O_TMPFILE), so that
// even SIGKILL leaves nothing beside the old one; elsewhere it is written
// under a temporary name.
bool ReplaceFile(const std::string& requested, const std::uint8_t* data, std::size_t size, std::string& reason,
                 int* locked) {
  reason.clear();
  if (requested.empty()) {
    reason = SystemText(ENOENT);
    return false;
  }
  const std::string path = ResolvedTarget(requested);
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    reason = S_ISDIR(old.st_mode) ? "is a folder" : "is not a regular file";
    return false;
  }
  // A file its user may not change is refused, as the shell's > refuses it;
  // the rename alone would ignore its mode.
  if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    reason = SystemText(errno);
    return false;
  }
  IgnoreFileSizeSignal();
  const std::string folder = FolderOf(path);
  RemoveLeftTemporaries(folder);
  std::string temp;
  const SignalsHeld held;  // outlives the temporary file
  Fd file{::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)};
  const bool unnamed = file.fd >= 0;
  if (!unnamed) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      reason = SystemText(errno);
      return false;
    }
    for (unsigned attempt = 0; file.fd < 0 && attempt < 100; ++attempt) {
      temp = TemporaryName(folder, attempt);
      file.fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (file.fd < 0 && errno != EEXIST) break;
    }
    if (file.fd < 0) {
      reason = SystemText(errno);
      return false;
    }
  }
  int error = 0;
  if (::fchmod(file.fd, exists ? (old.st_mode & 07777) : NewFileMode()) != 0) error = errno;
  if (exists && error == 0 && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
    if (::fchown(file.fd, old.st_uid, old.st_gid) != 0) {
      // Only root may give a file away; then it stays ours.
    }
  }
  if (error == 0) WriteAll(file.fd, data, size, error);
  if (error == 0 && ::fsync(file.fd) != 0) error = errno;
  if (error == 0 && locked && ::flock(file.fd, LOCK_EX | LOCK_NB) != 0) error = errno;
  // Named only now that it is whole. A new file takes its own name in one
  // step, so that no kill leaves it under another; one that replaces an old
  // file needs a temporary name and the rename, and a kill between the two
  // leaves a whole copy at most.
  bool placed = false;
  if (error == 0 && unnamed && !exists) {
    const int linked = LinkAs(file.fd, path);
    placed = linked == 0;
    if (linked != 0 && linked != EEXIST) error = linked;  // one made meanwhile is replaced below
  }
  if (error == 0 && unnamed && !placed) error = LinkUnnamed(file.fd, folder, temp);
  if (!locked) {
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0 && error == 0) error = errno;
  }
  if (error == 0 && !placed && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    if (placed) ::unlink(path.c_str());
    if (!temp.empty()) ::unlink(temp.c_str());
    reason = SystemText(error);
    return false;
  }
  if (locked) {
    *locked = file.fd;
    file.fd = -1;
  }
  // The rename itself reaches the disk with the folder's entry.
  Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) ::fsync(dir.fd);
  return true;
}

}  // namespace

bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size, std::string& reason) {
  return ReplaceFile(path, data, size, reason, nullptr);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa = {}, sb = {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && SameNode(sa, sb);
}

namespace {

// What a path to write names: the file there, or the name it would take in
// its folder.
struct Target {
  struct stat node {};
  bool exists = false;
  std::string name;
};

bool TargetOf(const std::string& requested, Target& target) {
  if (requested.empty()) return false;
  const std::string path = ResolvedTarget(requested);
  target.exists = ::stat(path.c_str(), &target.node) == 0;
  if (target.exists) return true;
  target.name = std::filesystem::path(path).filename().string();
  return ::stat(FolderOf(path).c_str(), &target.node) == 0;
}

}  // namespace

bool SameTarget(const std::string& a, const std::string& b) {
  Target ta, tb;
  if (!TargetOf(a, ta) || !TargetOf(b, tb)) return false;
  return ta.exists == tb.exists && SameNode(ta.node, tb.node) && ta.name == tb.name;
}

}  // namespace files

namespace files {

namespace {

// The file to claim, opened without blocking; created (empty) when missing.
int OpenToClaim(const std::string& path, bool& created, std::string& reason) {
  const int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(path.c_str(), O_RDWR | flags);
  created = false;
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, NewFileMode());
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | flags);  // made by another meanwhile
  }
  // A file we may not change can still be claimed; saving it then fails
  // with its own reason.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) fd = ::open(path.c_str(), O_RDONLY | flags);
  if (fd < 0) {
    reason = errno == EISDIR ? "is a folder" : SystemText(errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    reason = S_ISDIR(info.st_mode) ? "is a folder" : "is not a regular file";
    ::close(fd);
    if (created) ::unlink(path.c_str());
    return -1;
  }
  return fd;
}

}  // namespace

bool FileLock::Take(const std::string& path, std::string& reason) {
  Release();
  reason.clear();
  // A holder replaces the file by a new one that it has locked already; a
  // lock won on the file that the name no longer points to is no claim, so
  // look again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = OpenToClaim(path, created_, reason);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // An empty file this claim made stays: the holder may have opened it already.
      reason = errno == EWOULDBLOCK ? "another program is using it" : SystemText(errno);
      ::close(fd);
      created_ = false;
      return false;
    }
    struct stat held = {}, named = {};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && SameNode(held, named)) {
      handle_ = fd;
      path_ = path;
      return true;
    }
    ::close(fd);
    created_ = false;
  }
  reason = "another program is using it";
  return false;
}

bool FileLock::Replace(const std::uint8_t* data, std::size_t size, std::string& reason) {
  if (handle_ < 0) {
    reason = SystemText(EBADF);
    return false;
  }
  int locked = -1;
  if (!ReplaceFile(path_, data, size, reason, &locked)) return false;
  ::close(static_cast<int>(handle_));
  handle_ = locked;
  created_ = false;
  return true;
}

void FileLock::Release() {
  if (handle_ < 0) return;
  struct stat held = {}, now = {};
  // Only the empty file this claim made, and only if it is still the one there.
  if (created_ && ::fstat(static_cast<int>(handle_), &held) == 0 && held.st_size == 0 &&
      ::stat(path_.c_str(), &now) == 0 && SameNode(held, now))
    ::unlink(path_.c_str());
  ::close(static_cast<int>(handle_));
  handle_ = -1;
  created_ = false;
}

}  // namespace files
