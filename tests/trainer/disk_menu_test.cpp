#include "trainer/disk_menu.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "interrupt/interrupt_state.h"
#include "trainer/random_groups.h"
#include "trainer/text_entry.h"
#include "trainer/trainer_screen_test.h"

namespace beeplo {
namespace {

using platform::SimEventKind;
using testing::file_bytes;
using testing::file_write;
using testing::ms;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* not_found = "* * FILE NOT FOUND  OR  DISK ERROR * *";
constexpr const char* not_created = "* * WRITE OR DISK ERROR * *";
constexpr const char* write_error = "     * * WRITE ERROR * *     ";
constexpr const char* key_line = "              < KEY >";

Bytes bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// The immutable flag: a file or folder that even root cannot change, for
// the time of a scope. Not every file system keeps it.
class Immutable {
 public:
  explicit Immutable(std::filesystem::path path) : path_(std::move(path)) { set_ = flag(true); }
  ~Immutable() {
    if (set_) flag(false);
  }
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  bool set() const { return set_; }

 private:
  bool flag(bool on) const {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
  }
  std::filesystem::path path_;
  bool set_ = false;
};

// The disk menu with real files in a temporary folder, which is the
// current directory meanwhile, so names are typed as an operator would.
class DiskMenuTest : public testing::TrainerScreenTest {
 protected:
  DiskMenuTest() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
  }
  ~DiskMenuTest() override { std::filesystem::current_path(previous_); }

  // An item chosen by its hot key, a name typed at its prompt.
  void load(const std::string& name) {
    press({'f'});
    type_line(name);
  }
  void save(const std::string& name) {
    press({'b'});
    type_line(name);
  }
  // What the file dialog says on its rows 10 and 12 once the name is typed;
  // a key then ends the wait (a dialog that did not wait leaves the key
  // for the next one, which the test sees in its times).
  void look_at_dialog() {
    probe([&] { dialog_ = {sim.row_text(9), sim.row_text(11)}; });
  }
  // Whether the message row holds `text` from the 1-based column on, and
  // nothing else inside the window (0-based columns 12 to 67).
  bool message_is(int column, const std::string& text) const {
    std::string expected(56, ' ');
    expected.replace(static_cast<std::size_t>(column - 13), text.size(), text);
    return !dialog_.empty() && dialog_[0].substr(12, 56) == expected;
  }
  std::string key_shown() const { return dialog_.empty() ? "" : dialog_[1].substr(21, 21); }

  testing::TempDir dir_;
  std::filesystem::path previous_;
  std::vector<std::string> dialog_;
};

TEST_F(DiskMenuTest, TheBarStartsOnTheItemChosenLastAndEscapeKeepsIt) {
  std::vector<std::string> items;
  std::vector<int> bars;
  const auto bar_item = [&] {
    int found = 0;
    for (int item = 1; item <= 4; ++item) {
      if (sim.cell(7 + 2 * (item - 1), 32).attribute == 0x70) found = item;
    }
    bars.push_back(found);
  };
  probe([&] {
    items = {text_at(7, 33, 14), text_at(9, 33, 14), text_at(11, 33, 14), text_at(13, 34, 12)};
    EXPECT_EQ(sim.cell(7, 33).attribute, 0x0F) << "the hot key, highlighted";
    EXPECT_EQ(sim.cell(5, 31).character, 0xC9) << "the window's corner";
    bar_item();
  });
  press({'X'});
  disk_menu();
  EXPECT_EQ(trainer.disk_item, 4);
  probe(bar_item);
  press({key_up, key_up, key_escape});
  disk_menu();
  EXPECT_EQ(trainer.disk_item, 4) << "Escape keeps the item chosen last";
  probe(bar_item);
  press({'b', ' '});  // an empty buffer: its box, until a key
  disk_menu();
  EXPECT_EQ(trainer.disk_item, 2);
  EXPECT_EQ(items, (std::vector<std::string>{"File to Buffer", "Buffer to File", "Escape to  Dos",
                                             "eXit to Menu"}));
  EXPECT_EQ(bars, (std::vector<int>{1, 4, 4}));
}

TEST_F(DiskMenuTest, SavingTheBufferEmptyShowsItsBox) {
  std::string box;
  press({'b'});
  probe([&] { box = text_at(7, 29, 20) + "|" + text_at(9, 29, 13); });
  press({' '});
  disk_menu();
  EXPECT_EQ(box, "* * BUFFER EMPTY * *|      < KEY >");
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(DiskMenuTest, ATypedTextComesBackWithOneMoreEscEachRound) {
  press({'C', 'Q', key_enter, 'D', 'E'});
  press({key_escape});
  text_entry();
  const std::string typed = buffer_text();
  ASSERT_EQ(typed.size(), 1862u);
  std::string expected = typed;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    expected += '\x1B';
    save("typed.txt");
    disk_menu();
    EXPECT_EQ(file_bytes(dir_.path() / "typed.txt"), bytes_of(expected));
    load("typed.txt");
    disk_menu();
    EXPECT_EQ(buffer_text(), expected);
  }
  EXPECT_EQ(sim.now(), at_) << "no key asked for";
}

TEST_F(DiskMenuTest, GeneratedGroupsAreWrittenAsCrCrLfUpTo3900AndReadBackAsCrLf) {
  random_seed(4);
  type_line("");
  press({'n'});
  random_groups();
  const std::string groups = buffer_text();
  ASSERT_EQ(groups.size(), 3950u);
  save("groups.txt");
  disk_menu();
  std::string expected;
  for (const char c : groups.substr(0, 3900)) {
    if (c == '\n') expected += '\r';
    expected += c;
  }
  expected += '\x1B';
  const Bytes written = file_bytes(dir_.path() / "groups.txt");
  EXPECT_EQ(written, bytes_of(expected));
  // The fiftieth line's fifth group, then the ESC.
  ASSERT_EQ(written.size(), 3900u + 49 + 1);
  EXPECT_EQ(std::string(written.end() - 7, written.end()),
            " " + groups.substr(49 * 79 + 24, 5) + "\x1B");
  load("groups.txt");
  disk_menu();
  EXPECT_EQ(buffer_text(), groups.substr(0, 3900)) << "CR CR LF as CR LF; the ESC is past 3900";
}

TEST_F(DiskMenuTest, LoadingReadsTheDosTextFileFormat) {
  struct Case {
    const char* what;
    std::string file;
    std::string text;
  };
  const Case cases[] = {
      {"an editor's CR LF line ends", "one\r\ntwo\r\n", "one\ntwo\n"},
      {"a CR without LF stays", "a\rb\r\r\r\nc\r", "a\rb\r\r\nc\r"},
      {"a Ctrl-Z ends the text",
       "before\x1A"
       "after\r\n",
       "before"},
      {"5000 characters: the first 3900", std::string(5000, 'k'), std::string(3900, 'k')},
      {"3900 characters from 7800 bytes", std::string(7800 / 2, 'x') + std::string(2000, '\r'),
       std::string(3900, 'x')},
      {"3900 line ends from CR LF pairs",
       [] {
         std::string s;
         for (int i = 0; i < 4000; ++i) s += "\r\n";
         return s;
       }(),
       std::string(3900, '\n')},
      {"an empty file: an empty text", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = dir_.path() / "in.txt";
    file_write(file, bytes_of(c.file));
    buffer_fill("OLD");
    load("in.txt");
    disk_menu();
    EXPECT_EQ(buffer_text(), c.text);
    EXPECT_EQ(sim.now(), at_) << "nothing said";
    EXPECT_EQ(file_bytes(file), bytes_of(c.file));
  }
}

TEST_F(DiskMenuTest, LoadingNeverChangesTheFile) {
  // A Ctrl-Z as the last byte: the file keeps it.
  const auto ended = dir_.path() / "ended.txt";
  file_write(ended, bytes_of("cq de k1abc\r\n\x1A"));
  struct stat before {};
  ASSERT_EQ(::stat(ended.c_str(), &before), 0);
  load("ended.txt");
  disk_menu();
  EXPECT_EQ(buffer_text(), "cq de k1abc\n");
  EXPECT_EQ(file_bytes(ended), bytes_of("cq de k1abc\r\n\x1A"));
  struct stat after {};
  ASSERT_EQ(::stat(ended.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);

  // A file that cannot be written, by root neither: it loads all the same.
  const auto locked = dir_.path() / "locked.txt";
  file_write(locked, bytes_of("paris paris\r\n"));
  const Immutable immutable(locked);
  if (!immutable.set()) GTEST_SKIP() << "this file system keeps no immutable flag";
  const int fd = ::open(locked.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  ASSERT_LT(fd, 0) << "not writable, also for root";
  load("locked.txt");
  disk_menu();
  EXPECT_EQ(buffer_text(), "paris paris\n");
  EXPECT_EQ(file_bytes(locked), bytes_of("paris paris\r\n"));
}

TEST_F(DiskMenuTest, FailuresToLoadAreSaidAndLeaveTheBuffer) {
  std::filesystem::create_directory(dir_.path() / "folder");
  struct Case {
    const char* name;
    int column;
    std::string message;
  };
  const Case cases[] = {
      {"missing.txt", 22, not_found},
      {"folder", 22, not_found},
      // Reading fails at once: what was read (nothing) is the text.
      {"/proc/self/mem", 27, write_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    buffer_fill("OLD");
    load(c.name);
    look_at_dialog();
    press({' '});
    disk_menu();
    EXPECT_EQ(sim.now(), at_) << "until the key";
    EXPECT_TRUE(message_is(c.column, c.message)) << dialog_[0];
    EXPECT_EQ(key_shown(), key_line);
    EXPECT_EQ(buffer_text(), c.message == write_error ? "" : "OLD");
  }
  // The highlight of the message.
  load("missing.txt");
  probe([&] {
    EXPECT_EQ(sim.cell(9, 21).attribute, 0x0F);
    EXPECT_EQ(sim.cell(9, 21).character, '*');
  });
  press({' '});
  disk_menu();
}

TEST_F(DiskMenuTest, NoNameTypedGoesBackAtOnce) {
  buffer_fill("OLD");
  for (const char item : {'f', 'b'}) {
    press({static_cast<std::uint8_t>(item)});
    type_line("");
    disk_menu();
    EXPECT_EQ(sim.now(), at_);
    EXPECT_EQ(buffer_text(), "OLD");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(DiskMenuTest, FailuresToSaveAreSaid) {
  std::filesystem::create_directory(dir_.path() / "folder");
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"/dev/full", write_error},   // a full disk: WRITING, then the error over it
      {"none/x.txt", not_created},  // a folder that is not there
      {"folder", not_created},      // a folder in the file's place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    buffer_fill("CQ CQ");
    save(c.name);
    look_at_dialog();
    press({' '});
    disk_menu();
    EXPECT_EQ(sim.now(), at_) << "until the key";
    EXPECT_TRUE(message_is(27, c.message)) << dialog_[0];
    EXPECT_EQ(key_shown(), key_line);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "none"));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "folder"));
}

TEST_F(DiskMenuTest, AFolderOrFileThatCannotBeWrittenIsNotWritten) {
  const auto folder = dir_.path() / "locked";
  std::filesystem::create_directory(folder);
  const auto kept = dir_.path() / "kept.txt";
  file_write(kept, bytes_of("old"));
  const Immutable locked_folder(folder);
  const Immutable locked_file(kept);
  if (!locked_folder.set() || !locked_file.set()) {
    GTEST_SKIP() << "this file system keeps no immutable flag";
  }
  for (const char* name : {"locked/x.txt", "kept.txt"}) {
    SCOPED_TRACE(name);
    buffer_fill("CQ CQ");
    save(name);
    look_at_dialog();
    press({' '});
    disk_menu();
    EXPECT_TRUE(message_is(27, not_created)) << dialog_[0];
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_EQ(file_bytes(kept), bytes_of("old"));
}

TEST_F(DiskMenuTest, SavingReplacesTheFileOnlyAndNamesAreUsedAsTyped) {
  // An existing file is replaced without a question; the files beside it,
  // whatever their names, are not touched, and nothing is left behind.
  file_write(dir_.path() / "lesson", bytes_of("an older lesson"));
  file_write(dir_.path() / "lesson.tmp", bytes_of("the operator's"));
  buffer_fill("paris\n");
  save("lesson");
  disk_menu();
  EXPECT_EQ(sim.now(), at_);
  EXPECT_EQ(file_bytes(dir_.path() / "lesson"), bytes_of("paris\r\n\x1B"));
  EXPECT_EQ(file_bytes(dir_.path() / "lesson.tmp"), bytes_of("the operator's"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2);

  // Blanks and a shell's characters are part of the name; a folder in it
  // is a path; a character typed beyond ASCII is the file system's UTF-8.
  std::filesystem::create_directory(dir_.path() / "sub");
  for (const std::string& typed :
       {std::string("a b;$(x)*'"), std::string("sub/../sub/x"), std::string("gr\x81n")}) {
    save(typed);
    disk_menu();
  }
  EXPECT_EQ(file_bytes(dir_.path() / "a b;$(x)*'"), bytes_of("paris\r\n\x1B"));
  EXPECT_EQ(file_bytes(dir_.path() / "sub" / "x"), bytes_of("paris\r\n\x1B"));
  EXPECT_EQ(file_bytes(dir_.path() / "gr\xC3\xBCn"), bytes_of("paris\r\n\x1B"));
  buffer_fill("");
  load("gr\x81n");
  disk_menu();
  EXPECT_EQ(buffer_text(), "paris\n\x1B");
}

TEST_F(DiskMenuTest, TheShellRunsOnAClearScreenWithTheCursorAndTheHooksInPlace) {
  sim.cell_write(100, {'#', 0x70});
  const std::size_t events_before = sim.events().size();
  press({'e'});
  disk_menu();
  EXPECT_EQ(trainer.disk_item, 3);
  std::vector<std::string> seen;
  for (std::size_t i = events_before; i < sim.events().size(); ++i) {
    const platform::SimEvent& e = sim.events()[i];
    if (e.kind == SimEventKind::command_interpreter) seen.push_back("shell");
    if (e.kind == SimEventKind::cursor_type) seen.push_back(e.value == 0x0607 ? "show" : "hide");
    if (e.kind == SimEventKind::vector_written) seen.push_back("vector");
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"show", "shell", "hide"}));
  for (int row = 0; row < 25; ++row) EXPECT_EQ(sim.row_text(row), std::string(80, ' ')) << row;
  EXPECT_EQ(sim.cell(1, 20).attribute, 0x07);
  EXPECT_EQ(sim.cursor_row(), 0);
  EXPECT_EQ(sim.cursor_column(), 0);
  EXPECT_EQ(interrupts.hooks_installed, 1);
}

}  // namespace
}  // namespace beeplo
