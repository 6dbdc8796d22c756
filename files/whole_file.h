#pragma once
// Reading and writing whole files. Paths are UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>

namespace files {

enum class ReadResult {
  Read,
  Missing,       // no such file
  CannotOpen,    // no rights, or a read error; `reason` says which
  NotRegular,    // a directory, a FIFO, a device
  TooLarge,      // more than the limit; nothing was read
  BeingWritten,  // another program has it open for writing, or it changed while read
};

struct ReadRules {
  std::size_t maxSize;
  // Refuse a file that another program holds open for writing (or that
  // changes while it is read), as the Windows build does with share mode 0.
  bool refuseWhileWritten = false;
};

// Reads the regular file at `path` whole into `bytes`. The open never blocks
// (a FIFO without a writer is refused, not waited on). On failure `reason`
// holds the system's text.
ReadResult ReadWholeFile(const std::string& path, const ReadRules& rules, std::string& bytes, std::string& reason);

// Replaces the file at `path` by `size` bytes: written to a temporary file in
// the same folder, flushed to disk, then renamed over the old one, with the
// old one's mode. A path that is a symbolic link replaces the file it points
// to. A file that its user may not write is refused, as the shell refuses
// it. On failure the old file is as it was, no temporary file is left and
// `reason` holds the system's text. On POSIX systems SIGINT, SIGTERM, SIGHUP and SIGQUIT sent
// to the writing thread meanwhile wait until the temporary file is renamed
// or removed.
bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size, std::string& reason);

// True when both paths name the same existing file (also through a link).
bool SameFile(const std::string& a, const std::string& b);

// True when writing one path would change what the other names: the same
// existing file, or, where either names no file yet, the same name in the
// same folder ("new.bin" and "./sub/../new.bin", a link that points to it).
bool SameTarget(const std::string& a, const std::string& b);

}  // namespace files
