// Whole files on a POSIX system: what may be read (only a regular file,
// never with a blocking open, never beyond the limit, not while another
// program writes it), files replaced whole or left as they were, and the
// exclusive claim on a file.
#include "files/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "files/file_lock.h"
#include "support/temp_file.h"

namespace {

using files::ReadResult;

struct ReadCase {
  const char* name;
  // Makes the path to read in `folder`; may hold a descriptor open in `held`.
  std::function<std::string(const TempFolder& folder, int& held)> make;
  // In the rows below the first value is the limit in bytes, and the second asks that a file open
  // for writing elsewhere be refused.
  files::ReadRules rules;
  ReadResult want;
  std::string bytes;  // what comes back when read
};

std::ostream& operator<<(std::ostream& out, const ReadCase& c) { return out << c.name; }

class ReadWholeFileTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadWholeFileTest, ReadsOnlyWhatMayBeRead) {
  const ReadCase& c = GetParam();
  TempFolder folder;
  int held = -1;
  const std::string path = c.make(folder, held);
  // Starts filled, so that the test sees a refused read empty it rather than leave old contents
  // behind.
  std::string bytes = "stale", reason;
  // A blocking open of a FIFO would never return here: the test would hang.
  const ReadResult got = files::ReadWholeFile(path, c.rules, bytes, reason);
  // Closed only after the read, because the rows about writers and readers need the descriptor
  // open while it runs.
  if (held >= 0) ::close(held);
  EXPECT_EQ(got, c.want) << reason;
  EXPECT_EQ(bytes, c.want == ReadResult::Read ? c.bytes : std::string());
  EXPECT_EQ(reason.empty(), c.want == ReadResult::Read) << reason;
}

std::string Fifo(const TempFolder& folder) {
  const std::string path = folder.PathOf("fifo");
  // EXPECT, since the ASSERT macros return without a value and so fit only functions that return
  // void.
  EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
  return path;
}

// The limit is inclusive: with 10 allowed, ten bytes are read and eleven are TooLarge, with
// nothing handed back. The string with a zero byte gives its length, as the text would otherwise
// end after "ab".
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReadWholeFileTest,
    ::testing::Values(
        ReadCase{"RegularFile",
                 [](const TempFolder& f, int&) { return f.Write("a", std::string("ab\0c", 4)); },
                 {10, true},
                 ReadResult::Read,
                 std::string("ab\0c", 4)},
        ReadCase{
            "EmptyFile", [](const TempFolder& f, int&) { return f.Write("a", ""); }, {10, true}, ReadResult::Read, ""},
        ReadCase{"AtTheLimit",
                 [](const TempFolder& f, int&) { return f.Write("a", "0123456789"); },
                 {10, false},
                 ReadResult::Read,
                 "0123456789"},
        ReadCase{"OneByteOverTheLimit",
                 [](const TempFolder& f, int&) { return f.Write("a", "0123456789X"); },
                 {10, false},
                 ReadResult::TooLarge,
                 ""},
        ReadCase{"Missing",
                 [](const TempFolder& f, int&) { return f.PathOf("none"); },
                 {10, false},
                 ReadResult::Missing,
                 ""},
        ReadCase{
            "EmptyPath", [](const TempFolder&, int&) { return std::string(); }, {10, false}, ReadResult::Missing, ""},
        ReadCase{
            "Folder", [](const TempFolder& f, int&) { return f.PathOf(""); }, {10, false}, ReadResult::NotRegular, ""},
        ReadCase{"FifoWithoutWriter",
                 [](const TempFolder& f, int&) { return Fifo(f); },
                 {10, false},
                 ReadResult::NotRegular,
                 ""},
        ReadCase{"FifoWithAWriter",
                 [](const TempFolder& f, int& held) {
                   const std::string path = Fifo(f);
                   // Opening for reading as well succeeds on Linux with nobody at the other end;
                   // O_WRONLY with O_NONBLOCK would fail there with ENXIO.
                   held = ::open(path.c_str(), O_RDWR | O_NONBLOCK);  // a reader and a writer at once
                   EXPECT_GE(held, 0);
                   // With three bytes waiting a read would return data at once, so the refusal has
                   // to come from the kind of file, not from an empty pipe.
                   EXPECT_EQ(::write(held, "abc", 3), 3);
                   return path;
                 },
                 {10, true},
                 ReadResult::NotRegular,
                 ""},
        ReadCase{"EndlessDevice",
                 [](const TempFolder&, int&) { return std::string("/dev/zero"); },
                 {10, false},
                 ReadResult::NotRegular,
                 ""},
        ReadCase{"OpenForWritingElsewhere",
                 [](const TempFolder& f, int& held) {
                   const std::string path = f.Write("a", "half a rec");
                   // Nothing is written through it: the open descriptor alone must be enough for
                   // BeingWritten, as the 10 bytes are well under the limit of 100.
                   held = ::open(path.c_str(), O_WRONLY | O_APPEND);
                   EXPECT_GE(held, 0);
                   return path;
                 },
                 {100, true},
                 ReadResult::BeingWritten,
                 ""},
        ReadCase{"OpenForWritingButNotAsked",
                 [](const TempFolder& f, int& held) {
                   const std::string path = f.Write("a", "flash");
                   held = ::open(path.c_str(), O_WRONLY);
                   return path;
                 },
                 {100, false},
                 ReadResult::Read,
                 "flash"},
        ReadCase{"OpenForReadingElsewhere",
                 [](const TempFolder& f, int& held) {
                   const std::string path = f.Write("a", "list");
                   // A descriptor open for reading cannot change the file, so it is no ground for
                   // refusal even with the rule on.
                   held = ::open(path.c_str(), O_RDONLY);
                   return path;
                 },
                 {100, true},
                 ReadResult::Read,
                 "list"}),
    [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

TEST(WriteWholeFile, ReplacesTheOldFileAndKeepsItsMode) {
  TempFolder folder;
  const std::string path = folder.Write("image.bin", "old contents");
  // A mode set here, so that a new file made with default rights would show up as a difference
  // under the usual umask.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const std::uint8_t data[] = {1, 2, 3};
  std::string reason;
  ASSERT_TRUE(files::WriteWholeFile(path, data, sizeof data, reason)) << reason;
  std::string bytes;
  ASSERT_EQ(files::ReadWholeFile(path, {100, false}, bytes, reason), ReadResult::Read);
  EXPECT_EQ(bytes, std::string("\1\2\3"));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also holds and keeps the permission bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // One entry in the folder means that no temporary file stayed beside the new one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.PathOf("")), {}), 1);
}

TEST(WriteWholeFile, ThroughALinkReplacesWhatItPointsTo) {
  TempFolder folder;
  const std::string target = folder.Write("target.bin", "old");
  const std::string link = folder.PathOf("link.bin");
  // A relative target counts from the link's own folder, not from the working directory.
  std::filesystem::create_symlink("target.bin", link);
  const std::uint8_t data[] = {'n', 'e', 'w'};
  std::string reason, bytes;
  ASSERT_TRUE(files::WriteWholeFile(link, data, sizeof data, reason)) << reason;
  // A rename onto the link's own path would put a plain file in place of the link and leave the
  // target old.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  ASSERT_EQ(files::ReadWholeFile(target, {100, false}, bytes, reason), ReadResult::Read);
  EXPECT_EQ(bytes, "new");
}

// The longest name a folder takes: the temporary file must not add to it.
TEST(WriteWholeFile, TakesTheLongestLegalName) {
  TempFolder folder;
  // 255 bytes is the longest name on common Linux file systems. A temporary name made by adding a
  // suffix would pass that limit and the write would fail; 247 leaves just eight bytes to spare.
  for (const std::size_t length : {247u, 255u}) {
    const std::string path = folder.Write(std::string(length, 'n'), "old");
    const std::uint8_t data[] = {'n', 'e', 'w'};
    std::string reason, bytes;
    ASSERT_TRUE(files::WriteWholeFile(path, data, sizeof data, reason)) << length << ": " << reason;
    ASSERT_EQ(files::ReadWholeFile(path, {100, false}, bytes, reason), ReadResult::Read);
    EXPECT_EQ(bytes, "new");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.PathOf("")), {}), 2);
}

// A link to a file that is not there yet makes that file, as the shell's > does.
TEST(WriteWholeFile, ThroughALinkToNoFileMakesItsTarget) {
  TempFolder folder;
  const std::string link = folder.PathOf("link.bin");
  // The target does not exist, so a check that follows the link finds nothing, though the link
  // itself is there.
  std::filesystem::create_symlink("new.bin", link);
  const std::uint8_t data[] = {'n', 'e', 'w'};
  std::string reason, bytes;
  ASSERT_TRUE(files::WriteWholeFile(link, data, sizeof data, reason)) << reason;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  ASSERT_EQ(files::ReadWholeFile(folder.PathOf("new.bin"), {100, false}, bytes, reason), ReadResult::Read);
  EXPECT_EQ(bytes, "new");
}

// What a kill between naming the new file and renaming it leaves (a whole
// copy under a temporary name) goes with the next write into the folder,
// unless the program that made it still runs.
TEST(WriteWholeFile, RemovesTheTemporaryFilesOfProgramsThatAreGone) {
  TempFolder folder;
  const pid_t child = ::fork();
  // _exit skips the exit handlers and the buffered output that the child inherited from the test
  // program.
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  // Until it is waited for, an ended child stays a zombie whose process ID still counts as in use.
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // gone now
  char gone[64], running[64];
  // The middle part is the process ID in hexadecimal: 4660 gives 1234. This format and the one
  // WriteWholeFile looks for must agree, or the clean-up would not know the file.
  std::snprintf(gone, sizeof gone, ".quenlar-%x-0", static_cast<unsigned>(child));
  std::snprintf(running, sizeof running, ".quenlar-%x-0", static_cast<unsigned>(::getpid()));
  folder.Write(gone, "a whole copy");
  folder.Write(running, "being written");
  // The part after the dash is not a hexadecimal number, so it names no process and the file must
  // stay.
  folder.Write(".quenlar-notapid", "not ours");
  const std::uint8_t data[] = {1};
  std::string reason;
  // The write goes to another name in the same folder, which is enough to set off the clean-up.
  ASSERT_TRUE(files::WriteWholeFile(folder.PathOf("image.bin"), data, 1, reason)) << reason;
  EXPECT_FALSE(std::filesystem::exists(folder.PathOf(gone)));
  EXPECT_TRUE(std::filesystem::exists(folder.PathOf(running)));
  EXPECT_TRUE(std::filesystem::exists(folder.PathOf(".quenlar-notapid")));
}

struct WriteFailure {
  const char* name;
  std::function<std::string(const TempFolder& folder)> make;  // the path to write
  const char* reason;
};

std::ostream& operator<<(std::ostream& out, const WriteFailure& c) { return out << c.name; }

class WriteWholeFileFailure : public ::testing::TestWithParam<WriteFailure> {};

TEST_P(WriteWholeFileFailure, LeavesEverythingAsItWasAndSaysWhy) {
  const WriteFailure& c = GetParam();
  TempFolder folder;
  const std::string path = c.make(folder);
  // Counted after make has run, so what the row itself put there is included; the same count
  // afterwards shows that no temporary file stayed behind.
  const auto before = std::distance(std::filesystem::recursive_directory_iterator(folder.PathOf("")), {});
  const std::uint8_t data[] = {1, 2, 3};
  std::string reason;
  EXPECT_FALSE(files::WriteWholeFile(path, data, sizeof data, reason));
  EXPECT_EQ(reason, c.reason);
  EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(folder.PathOf("")), {}), before);
}

// A path that leads nowhere gets the system's error text; a folder or FIFO that is there gets a
// text of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteWholeFileFailure,
    ::testing::Values(WriteFailure{"MissingFolder", [](const TempFolder& f) { return f.PathOf("none/image.bin"); },
                                   "No such file or directory"},
                      WriteFailure{"AFolder",
                                   [](const TempFolder& f) {
                                     std::filesystem::create_directory(f.PathOf("image.bin"));
                                     return f.PathOf("image.bin");
                                   },
                                   "is a folder"},
                      WriteFailure{"AFifo",
                                   [](const TempFolder& f) {
                                     ::mkfifo(f.PathOf("image.bin").c_str(), 0600);
                                     return f.PathOf("image.bin");
                                   },
                                   "is not a regular file"},
                      WriteFailure{"EmptyPath", [](const TempFolder&) { return std::string(); },
                                   "No such file or directory"}),
    [](const ::testing::TestParamInfo<WriteFailure>& param) { return std::string(param.param.name); });

TEST(SameFile, KnowsAFileByItselfNotByItsName) {
  TempFolder folder;
  const std::string list = folder.Write("list.txt", "x");
  // Same contents as the first, so that comparing bytes would wrongly call them one file.
  const std::string other = folder.Write("other.txt", "x");
  std::filesystem::create_symlink("list.txt", folder.PathOf("soft"));
  // A second name for the same inode, with no link to follow.
  std::filesystem::create_hard_link(list, folder.PathOf("hard"));
  EXPECT_TRUE(files::SameFile(list, list));
  EXPECT_TRUE(files::SameFile(list, folder.PathOf("soft")));
  EXPECT_TRUE(files::SameFile(list, folder.PathOf("hard")));
  EXPECT_TRUE(files::SameFile(list, folder.PathOf("./list.txt")));
  EXPECT_FALSE(files::SameFile(list, other));
  // With one side missing there is no file to compare, so the answer is no.
  EXPECT_FALSE(files::SameFile(list, folder.PathOf("none")));
}

// Two paths that one write would reach, whether the file is there or not.
TEST(SameTarget, KnowsOneFileOrOneNewNameByEveryPath) {
  TempFolder folder;
  const std::string list = folder.Write("list.txt", "x");
  // sub must exist, because the system resolves sub/.. only through a real folder.
  std::filesystem::create_directory(folder.PathOf("sub"));
  std::filesystem::create_symlink("new.bin", folder.PathOf("to-new"));
  std::filesystem::create_symlink("list.txt", folder.PathOf("to-list"));
  std::filesystem::create_hard_link(list, folder.PathOf("hard"));
  // A file that exists is known by itself. A name not yet there is known by its folder and last
  // part, after links are followed: new.bin and sub/../new.bin are one, new.bin and sub/new.bin
  // are two.
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"list.txt", "hard", true},          {"list.txt", "to-list", true},       {"list.txt", "sub/../list.txt", true},
      {"new.bin", "./new.bin", true},      {"new.bin", "sub/../new.bin", true}, {"new.bin", "to-new", true},
      {"new.bin", "other.bin", false},     {"new.bin", "sub/new.bin", false},   {"list.txt", "new.bin", false},
      {"none/a.bin", "none/a.bin", false},  // no folder there: nothing can be written
  };
  for (const auto& c : cases)
    EXPECT_EQ(files::SameTarget(folder.PathOf(c.a), folder.PathOf(c.b)), c.same) << c.a << " and " << c.b;
}

TEST(FileLock, OneHolderAtATimeAndNoTraceLeft) {
  TempFolder folder;
  const std::string path = folder.PathOf("flash.bin");
  std::string reason;
  {
    // Both live in one process, so the claim has to belong to the object and not to the process.
    files::FileLock first, second;
    ASSERT_TRUE(first.Take(path, reason)) << reason;
    EXPECT_FALSE(second.Take(path, reason));
    EXPECT_EQ(reason, "another program is using it");
    // The path did not exist before the first Take, which made an empty file to hold the claim.
    first.Release();
    EXPECT_FALSE(std::filesystem::exists(path)) << "the empty file the claim made is gone";
    EXPECT_TRUE(second.Take(path, reason)) << reason;
    // Replaced whole while held: the new contents stay after the release.
    const std::uint8_t data[] = {7};
    // One byte is written while second holds the path; the end of the block then releases second,
    // which must not remove a file that has contents.
    ASSERT_TRUE(files::WriteWholeFile(path, data, 1, reason)) << reason;
  }
  EXPECT_EQ(std::filesystem::file_size(path), 1u);
  files::FileLock again;
  EXPECT_TRUE(again.Take(path, reason)) << reason;
  again.Release();
  EXPECT_TRUE(std::filesystem::exists(path)) << "a file with contents is kept";
  EXPECT_FALSE(again.Take(folder.PathOf(""), reason));
  EXPECT_EQ(reason, "is a folder");
  EXPECT_FALSE(again.Take(folder.PathOf("none/flash.bin"), reason));
  EXPECT_EQ(reason, "No such file or directory");
}

// The holder saves by replacing the file with a new one; the claim goes
// with it, so that a second program is still refused, also one that opened
// the old file before it was replaced.
TEST(FileLock, TheClaimMovesToTheFileThatReplacesIt) {
  TempFolder folder;
  const std::string path = folder.Write("flash.bin", "old");
  std::string reason;
  files::FileLock holder, other;
  ASSERT_TRUE(holder.Take(path, reason)) << reason;
  // Stays tied to the old file even after the path leads to the new one.
  const int early = ::open(path.c_str(), O_RDONLY);  // the file as it was before the save
  ASSERT_GE(early, 0);
  const std::uint8_t saved[] = {'n', 'e', 'w'};
  // Replace goes through the lock itself, as the claim has to pass to the new file.
  ASSERT_TRUE(holder.Replace(saved, sizeof saved, reason)) << reason;
  EXPECT_FALSE(other.Take(path, reason));
  EXPECT_EQ(reason, "another program is using it");
  // The old file is free now, but it is not the flash file any more.
  EXPECT_EQ(::flock(early, LOCK_EX | LOCK_NB), 0);
  // The lock taken through early covers only the old file, yet the path leads to the new one,
  // which holder still claims.
  EXPECT_FALSE(other.Take(path, reason));
  ::close(early);
  holder.Release();
  EXPECT_TRUE(other.Take(path, reason)) << reason;
  std::string bytes;
  // The claim that other now holds does not keep a plain read out.
  EXPECT_EQ(files::ReadWholeFile(path, {10, false}, bytes, reason), files::ReadResult::Read);
  EXPECT_EQ(bytes, "new");
}

}  // namespace
