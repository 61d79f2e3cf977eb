/*
 * Exercises saving and reading of files against the real file system: temporary folders, symbolic
 * and hard links, pipes and devices. A save is judged from outside, by the bytes, mode and links
 * it leaves and by the number of folder entries, where a forgotten temporary file shows as one too
 * many. Some tests fork, to be bound by permission bits, to be killed in the middle of a save or
 * to compete for one file. Others put failing system calls in place for as long as a guard object
 * lives, so the order of the guards and the checks matters.
 */
#include "platform/posix_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "support/failing_file_calls.h"
#include "support/permissions.h"
#include "support/program_test.h"

namespace beeplo::platform {
namespace {

using beeplo::testing::file_bytes;
using beeplo::testing::file_write;
using beeplo::testing::in_child_bound_by_permissions;
using beeplo::testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

// The save goes through the link's path. A rename onto that path would put a plain file where the
// link was and leave real.ini with its old bytes, so both the link and its target are checked.
TEST(PosixFiles, ReplaceKeepsPermissionsAndFollowsLinks) {
  TempDir dir;
  const auto real = dir.path() / "real.ini";
  const auto link = dir.path() / "link.ini";
  file_write(real, {1, 2, 3});
  // Mode 0600 is set by hand because a newly made file often gets wider bits from the umask; a
  // save that did not carry the mode over would then show.
  std::filesystem::permissions(
      real, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::create_symlink(real, link);
  const Bytes content = {9, 8, 7, 6};
  EXPECT_TRUE(posix_file_replace(link.string(), content));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(file_bytes(real), content);
  EXPECT_EQ(std::filesystem::status(real).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Counts the names directly in the folder, without "." and ".." and without descending. A
// default-made directory_iterator is the end position. The folder must be readable, or the
// iterator throws.
std::size_t entries_in(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                std::filesystem::directory_iterator()));
}

// With no write permission on the folder neither a temporary file nor a rename is possible, so the
// save has to open the existing file itself. It runs in a child bound by permissions because root
// would otherwise pass over the mode bits.
TEST(PosixFiles, AFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
  TempDir dir;
  const auto folder = dir.path() / "locked";
  std::filesystem::create_directory(folder);
  const auto file = folder / "BEEPLO.INI";
  file_write(file, Bytes(39, 1));
  using std::filesystem::perms;
  // The mode is 0640, so the group's read bit also has to survive the save.
  const perms file_mode = perms::owner_read | perms::owner_write | perms::group_read;
  std::filesystem::permissions(file, file_mode);
  // The folder cannot be written (no new file, no rename), the file can.
  std::filesystem::permissions(folder, perms::owner_read | perms::owner_exec);
  const Bytes content(39, 7);
  EXPECT_TRUE(
      in_child_bound_by_permissions([&] { return posix_file_replace(file.string(), content); }));
  // The same folder with a name that does not exist: there is nothing to write in place, so the
  // save must report failure.
  EXPECT_FALSE(in_child_bound_by_permissions([&] {
    return posix_file_replace((folder / "NEW.INI").string(), content);
  })) << "a file that is not there cannot be made";
  // Write permission comes back before the test ends, since entries of a folder without it cannot
  // be removed by an ordinary user.
  std::filesystem::permissions(folder, perms::owner_all);
  EXPECT_EQ(file_bytes(file), content);
  EXPECT_EQ(std::filesystem::status(file).permissions() & perms::all, file_mode);
  EXPECT_EQ(entries_in(folder), 1u) << "nothing left beside it";
}

// A rename would give the first name a new inode and leave the second name on the old bytes.
// Reading through the second name, comparing the inodes and counting two links each catch that.
TEST(PosixFiles, AFileWithOtherNamesIsWrittenInPlaceSoEveryNameSeesIt) {
  TempDir dir;
  const auto first = dir.path() / "BEEPLO.INI";
  const auto second = dir.path() / "other-name.ini";
  file_write(first, Bytes(39, 1));
  std::filesystem::create_hard_link(first, second);
  const Bytes content(39, 5);
  EXPECT_TRUE(posix_file_replace(first.string(), content));
  EXPECT_EQ(file_bytes(second), content);
  EXPECT_TRUE(std::filesystem::equivalent(first, second));
  EXPECT_EQ(std::filesystem::hard_link_count(first), 2u);
}

// Here the save may use a temporary file and a rename, and its temporary name is fixed: the path
// with ".tmp" added. A leftover under that name must be unlinked, not opened and truncated.
TEST(PosixFiles, TheTemporaryFileHasOneNameAndWhatAKilledSaveLeftIsReplaced) {
  TempDir dir;
  const auto file = dir.path() / "BEEPLO.INI";
  EXPECT_EQ(posix_file_temporary_name(file.string()), file.string() + ".tmp");
  file_write(file, Bytes(39, 1));
  // A killed save left its temporary file, here even as a second name of
  // another file, which must not be written through.
  const auto other = dir.path() / "other";
  file_write(other, {1, 2, 3});
  // Both names now share one inode, so truncating the leftover would destroy the bytes 1, 2, 3 of
  // the other file.
  std::filesystem::create_hard_link(other, posix_file_temporary_name(file.string()));
  const Bytes content(39, 9);
  EXPECT_TRUE(posix_file_replace(file.string(), content));
  EXPECT_EQ(file_bytes(file), content);
  EXPECT_EQ(file_bytes(other), (Bytes{1, 2, 3}));
  EXPECT_EQ(entries_in(dir.path()), 2u) << "the file and the other one, no temporary";
}

// A SIGKILL at any moment of a save leaves the old file or the new one,
// never a short or mixed one: a child saves in a loop, alternating two
// contents, and is killed at moments spread over its saves. Both the
// settings file (39 bytes) and the trainers' file (text of any length) are
// saved this way.
TEST(PosixFiles, AKillAtAnyMomentOfASaveLeavesTheOldFileOrTheNew) {
  // The two contents are chosen so that damage shows. Equal lengths of 0x11 and 0xEE reveal a mix
  // of old and new bytes, while a short and a long text reveal a truncated file.
  struct Case {
    const char* name;
    Bytes first;
    Bytes second;
  };
  const std::string short_text = "version = 1\n[contest]\ncall = DL1ABC\n";
  std::string long_text = short_text;
  // Lines are added until the text holds at least 20000 bytes; the last line can carry it a few
  // bytes past that.
  for (int i = 0; long_text.size() < 20000; ++i) long_text += "key" + std::to_string(i) + " = x\n";
  const Case cases[] = {
      {"BEEPLO.INI", Bytes(39, 0x11), Bytes(39, 0xEE)},
      {"TRAINERS.INI", Bytes(short_text.begin(), short_text.end()),
       Bytes(long_text.begin(), long_text.end())},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string file = (dir.path() / c.name).string();
    // The file must exist before the first kill, because a child killed before its first save has
    // to leave the first content to be read.
    ASSERT_TRUE(posix_file_replace(file, c.first));
    int kills = 0;
    // The wait grows with the round: 0 in round 0, 53 in round 1 and 2968 in round 56. Round 57
    // gives 3021, which wraps to 21, so the last three rounds are early kills again.
    for (int round = 0; round < 60; ++round) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // The loop has no exit, so the child never returns into the test framework or destroys its
        // copy of dir, which could remove the folder the parent still uses. It starts with the
        // second content, so the first completed save already changes the file.
        for (bool second = true;; second = !second) {
          posix_file_replace(file, second ? c.second : c.first);
        }
      }
      // From at once to a few saves in, in steps of 53 microseconds.
      ::usleep(static_cast<useconds_t>(round * 53 % 3000));
      ::kill(child, SIGKILL);
      int status = 0;
      // The wait ends only once the child is gone, so no save can still be running when the file
      // is read below. It also reaps the child.
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      // A child that ended by itself, such as by an early exit, would not count here, and the
      // total would fall short of 60.
      kills += WIFSIGNALED(status) ? 1 : 0;
      const Bytes left = file_bytes(file);
      ASSERT_TRUE(left == c.first || left == c.second)
          << c.name << ": a kill in round " << round << " left " << left.size() << " bytes";
    }
    EXPECT_EQ(kills, 60) << c.name;
    // The last kill may have left a temporary file behind; a further save has to succeed in spite
    // of it.
    EXPECT_TRUE(posix_file_replace(file, c.first)) << "what a killed save left is replaced";
    EXPECT_EQ(file_bytes(file), c.first);
  }
}

// Writing to /dev/full fails with a full-device error. The device has to be opened and written as
// it is: a rename would succeed for a user with rights on /dev and turn the device into a plain
// file. The empty path names nothing and fails too.
TEST(PosixFiles, ReplaceFailsOnDevicesThatCannotTakeTheData) {
  EXPECT_FALSE(posix_file_replace("/dev/full", Bytes(39, 0)));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full")) << "the device is not replaced";
  EXPECT_FALSE(posix_file_replace("", Bytes(3, 0)));
}

// An empty result means that no regular file could be opened, while a read that went wrong is told
// by read_error inside a result. A buffer smaller than the file is no error: three of the five
// bytes are taken and the rest is left.
TEST(PosixFiles, ReadExistingReadsAtMostTheBufferAndRefusesNonFiles) {
  TempDir dir;
  const auto file = dir.path() / "f";
  file_write(file, {1, 2, 3, 4, 5});
  std::array<std::uint8_t, 3> buffer{};
  const auto read = posix_file_read_existing(file.string(), buffer);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->bytes_read, 3u);
  EXPECT_FALSE(read->read_error);
  EXPECT_EQ(buffer, (std::array<std::uint8_t, 3>{1, 2, 3}));
  EXPECT_FALSE(posix_file_read_existing(dir.str(), buffer));
  EXPECT_FALSE(posix_file_read_existing((dir.path() / "missing").string(), buffer));
  EXPECT_FALSE(posix_file_read_existing("/dev/null", buffer));
}

// The limit is inclusive: the six bytes are returned for a limit of 6 and refused for 5, never cut
// short. An empty file gives an empty string, which is a result and differs from no result.
TEST(PosixFiles, ReadTakesAWholeRegularFileForReadingOnlyUpToItsLimit) {
  TempDir dir;
  const auto file = dir.path() / "list";
  file_write(file, {'K', '1', 'A', 'B', 'C', '\n'});
  // Read-only, as the system's lists are: read all the same.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  EXPECT_EQ(posix_file_read(file.string(), 6), "K1ABC\n");
  EXPECT_EQ(posix_file_read(file.string(), 100), "K1ABC\n");
  EXPECT_FALSE(posix_file_read(file.string(), 5)) << "larger than the limit";
  file_write(dir.path() / "empty", {});
  EXPECT_EQ(posix_file_read((dir.path() / "empty").string(), 0), "");
  const auto fifo = dir.path() / "fifo";
  // The pipe has no writer, so an ordinary blocking open for reading would hang the test. The
  // refusal has to come without waiting for one.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& not_a_file : {dir.str(), (dir.path() / "missing").string(),
                                        std::string("/dev/null"), fifo.string(), std::string("")}) {
    EXPECT_FALSE(posix_file_read(not_a_file, 1000)) << not_a_file;
  }
}

// The result keeps two failures apart: not_created when the path could not be opened or made, and
// write_failed when the data did not go in. /dev/full opens, so it belongs to the second kind.
TEST(PosixFiles, WriteTellsAFileNotMadeFromAFileNotWritten) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder");
  const auto read_only = dir.path() / "read-only";
  file_write(read_only, {1, 2});
  // The folder itself is writable, so a rename could replace this file despite its mode. The save
  // must refuse it all the same.
  std::filesystem::permissions(read_only, std::filesystem::perms::owner_read);
  using FileWrite = Machine::FileWrite;
  struct Case {
    std::string path;
    FileWrite result;
  };
  const Case cases[] = {
      {(dir.path() / "new").string(), FileWrite::written},
      {"/dev/full", FileWrite::write_failed},
      {(dir.path() / "missing" / "x").string(), FileWrite::not_created},
      {(dir.path() / "folder").string(), FileWrite::not_created},
      {read_only.string(), FileWrite::not_created},
      {"", FileWrite::not_created},
  };
  const Bytes content = {'c', 'q', 0x1B};
  for (const Case& c : cases) {
    EXPECT_EQ(posix_file_write(c.path, content), c.result) << c.path;
  }
  EXPECT_EQ(file_bytes(dir.path() / "new"), content);
  EXPECT_EQ(file_bytes(read_only), (Bytes{1, 2})) << "a read-only file is left alone";
  // The three entries are folder, read-only and new.
  EXPECT_EQ(entries_in(dir.path()), 3u) << "no temporary file left";
}

// A system call that fails during a save fails the save, with its error,
// and leaves the old file as it was and no temporary file; a file that is
// written in place (here, one with a second name) fails too.
TEST(PosixFiles, ASaveWhoseSystemCallFailsFailsWithItsErrorAndKeepsTheOldFile) {
  using testing::FileCall;
  // Each of the four calls is made to fail in turn, in a new folder, so one failure cannot hide
  // behind what another left.
  for (const FileCall call :
       {FileCall::write, FileCall::fsync, FileCall::close, FileCall::rename}) {
    SCOPED_TRACE(testing::file_call_name(call));
    TempDir dir;
    const auto file = dir.path() / "BEEPLO.INI";
    file_write(file, Bytes(39, 1));
    {
      // The failing calls are confined to this block, so the checks after it read the folder with
      // the ordinary ones.
      const PosixFileCallsSwap failing(testing::file_calls_failing(call));
      // Clearing errno keeps an older value from passing for this save's error. The check also
      // demands that the cleanup after the failure leaves the error untouched.
      errno = 0;
      EXPECT_FALSE(posix_file_replace(file.string(), Bytes(39, 2)));
      EXPECT_EQ(errno, testing::file_call_error(call));
      errno = 0;
      EXPECT_EQ(posix_file_write(file.string(), Bytes(39, 3)), Machine::FileWrite::write_failed);
      EXPECT_EQ(errno, testing::file_call_error(call));
    }
    EXPECT_EQ(file_bytes(file), Bytes(39, 1));
    EXPECT_EQ(entries_in(dir.path()), 1u) << "no temporary file left";
    // Writing in place needs no rename, so a failing rename would not make the save below fail.
    if (call == FileCall::rename) continue;
    const auto second = dir.path() / "second-name";
    std::filesystem::create_hard_link(file, second);
    // Only the reported failure is checked here, not the bytes, since a file written in place has
    // no untouched old copy to fall back on.
    const PosixFileCallsSwap failing(testing::file_calls_failing(call));
    EXPECT_FALSE(posix_file_replace(file.string(), Bytes(39, 4))) << "written in place";
  }
}

// The three readers report the same failure in two ways: the ones that fill a buffer return a
// result with read_error set, and posix_file_read returns nothing, so that a partial text is never
// taken for the whole.
TEST(PosixFiles, AReadThatFailsIsAFailedRead) {
  TempDir dir;
  const auto file = dir.path() / "BEEPLO.INI";
  file_write(file, Bytes(39, 1));
  const PosixFileCallsSwap failing(testing::file_calls_failing(testing::FileCall::read));
  std::array<std::uint8_t, 39> buffer{};
  const auto existing = posix_file_read_existing(file.string(), buffer);
  ASSERT_TRUE(existing);
  EXPECT_TRUE(existing->read_error);
  EXPECT_FALSE(posix_file_read(file.string(), 1000));
  const auto start = posix_file_read_start(file.string(), buffer);
  ASSERT_TRUE(start);
  EXPECT_TRUE(start->read_error);
}

// Unlike posix_file_replace, posix_file_write must not take the ".tmp" name. Three rounds in a row
// would also show a temporary file that one of them left.
TEST(PosixFiles, WriteMakesItsTemporaryFileWhereNoFileIs) {
  TempDir dir;
  const auto file = dir.path() / "lesson";
  file_write(file, {1});
  // Whatever else the folder holds stays as it is, the fixed temporary
  // name of the settings file too.
  file_write(posix_file_temporary_name(file.string()), {2});
  std::filesystem::create_symlink(file, dir.path() / "lesson.link");
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(posix_file_write(file.string(), Bytes{3, 4}), Machine::FileWrite::written);
  }
  EXPECT_EQ(file_bytes(file), (Bytes{3, 4}));
  EXPECT_EQ(file_bytes(posix_file_temporary_name(file.string())), (Bytes{2}));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "lesson.link"));
  // The entries are lesson, lesson.tmp and lesson.link.
  EXPECT_EQ(entries_in(dir.path()), 3u);
}

// What a killed save of the same name left is removed at the next save;
// the temporary file of a save in progress (locked), those of another
// name, and names that only look alike stay.
TEST(PosixFiles, WriteRemovesTheTemporaryFilesKilledSavesOfTheNameLeft) {
  TempDir dir;
  const auto file = dir.path() / "lesson";
  file_write(file, {1});
  // Makes a one-byte file of the given name and returns its path.
  const auto left = [&](const std::string& name) {
    file_write(dir.path() / name, {9});
    return dir.path() / name;
  };
  // A leftover is known by its form: the file's name, ".beeplo-" and exactly eight lowercase
  // hexadecimal digits. The names kept below each break one part of it: another name, capitals,
  // seven digits, nine digits or a letter in front.
  const auto killed = left("lesson.beeplo-0123abcd");
  const auto killed_too = left("lesson.beeplo-ffffffff");
  const auto in_progress = left("lesson.beeplo-89abcdef");
  const int held = ::open(in_progress.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // A flock belongs to the open file description, so it also shuts out the save's own open of this
  // file, although both happen in one process. The descriptor has to stay open until the save is
  // done, as closing it frees the lock.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const std::vector<std::filesystem::path> kept = {in_progress,
                                                   left("other.beeplo-0123abcd"),
                                                   left("lesson.beeplo-0123ABCD"),
                                                   left("lesson.beeplo-0123abc"),
                                                   left("lesson.beeplo-0123abcde"),
                                                   left("xlesson.beeplo-01234567")};
  EXPECT_EQ(posix_file_write(file.string(), Bytes{3, 4}), Machine::FileWrite::written);
  ::close(held);
  EXPECT_EQ(file_bytes(file), (Bytes{3, 4}));
  EXPECT_FALSE(std::filesystem::exists(killed));
  EXPECT_FALSE(std::filesystem::exists(killed_too));
  for (const auto& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
  // Six kept files and lesson itself make seven.
  EXPECT_EQ(entries_in(dir.path()), kept.size() + 1) << "and no temporary file of this save";
}

TEST(PosixFiles, ReadStartReadsForReadingOnly) {
  TempDir dir;
  const auto file = dir.path() / "text";
  file_write(file, {1, 2, 3, 4, 5});
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  std::array<std::uint8_t, 3> buffer{};
  // Where permission bits bind root too, a read-only file is still read.
  EXPECT_TRUE(in_child_bound_by_permissions([&] {
    // The bytes are compared inside the lambda because the child fills its own copy of the buffer;
    // only the truth value comes back.
    const auto read = posix_file_read_start(file.string(), buffer);
    return read && read->bytes_read == 3 && !read->read_error &&
           buffer == std::array<std::uint8_t, 3>{1, 2, 3};
  }));
  const auto fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& not_a_file :
       {dir.str(), (dir.path() / "missing").string(), std::string("/dev/zero"), fifo.string()}) {
    EXPECT_FALSE(posix_file_read_start(not_a_file, buffer)) << not_a_file;
  }
  // /proc/self/mem opens as a regular file, but a read at offset 0 asks for address 0, which is
  // not mapped, and fails. That gives a real read error without swapping any calls.
  const auto failing = posix_file_read_start("/proc/self/mem", buffer);
  ASSERT_TRUE(failing) << "a regular file whose reading fails at its start";
  EXPECT_TRUE(failing->read_error);
  EXPECT_EQ(failing->bytes_read, 0u);
}

// Two copies of the program updating one shared file at once take turns:
// each update reads what the other wrote, none is lost and none fails (a
// shared temporary name made one of them fail, and each overwrote the
// other's file).
TEST(PosixFileUpdateShared, TwoProcessesUpdatingAtOnceLoseNoUpdate) {
  TempDir dir;
  const std::string path = (dir.path() / "TRAINERS.INI").string();
  constexpr int updates = 40;
  // Runs in each child: reads the number, adds one and saves it, 40 times, and returns how many
  // saves were reported as failed.
  const auto count_up = [&path] {
    int failed = 0;
    for (int i = 0; i < updates; ++i) {
      const bool written =
          posix_file_update_shared(path, 1000, [](const std::optional<std::string>& now) {
            // No file yet means no text, so the first update counts from 0. The pause sits between
            // reading and writing: without a lock around both, two copies could read 5 and both
            // write 6.
            const int count = now ? std::stoi(*now) : 0;
            ::usleep(200);  // a slow save: the other copy comes in meanwhile
            return std::optional<std::string>(std::to_string(count + 1));
          });
      if (!written) ++failed;
    }
    return failed;
  };
  std::vector<pid_t> children;
  for (int copy = 0; copy < 2; ++copy) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit skips destructors and the test framework's own ending, so the first child to finish
    // does not remove the folder under the other.
    if (child == 0) ::_exit(count_up() == 0 ? 0 : 1);
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
  }
  const Bytes text = file_bytes(path);
  // Two copies with 40 updates each must reach 80; each lost update would leave the number one
  // lower.
  EXPECT_EQ(std::string(text.begin(), text.end()), std::to_string(2 * updates));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file left";
}

}  // namespace
}  // namespace beeplo::platform
