/*
 * Checks the settings record from its 39 byte file image to loading, range checks, defaults and
 * saving. Tests write a file into a temporary folder, run load and compare the global settings and
 * the fault count, or save and compare the file's bytes. Missing bytes read as 0xFF, and a value
 * out of range is counted but kept. A failed save must leave the old file whole and no temporary
 * file beside it. Failures are produced with replaced file calls, permissions, folders in the
 * file's place and a file size limit.
 */
#include "settings/settings.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "support/failing_file_calls.h"
#include "support/program_test.h"

namespace beeplo {
namespace {

using testing::file_bytes;
using testing::file_write;
using testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

// Copies the image into a vector, so that it can be compared directly with the bytes of a file.
Bytes image_of(const SettingsRecord& record) {
  const auto image = settings_image(record);
  return {image.begin(), image.end()};
}

// A valid record with every field away from its default.
SettingsRecord valid_record() {
  SettingsRecord r = settings_default_values;
  r.loop_speed = 1234;
  r.send_speed_item = 5;
  r.send_unit_factor = 200;  // the pair need not agree
  r.receive_speed_item = 10;
  r.receive_unit = 150;
  r.receive_idle_limit = 0;
  r.aux_word_1 = 7;
  r.aux_word_7 = 0xBEEF;
  r.aux_byte_1 = 255;
  r.aux_byte_9 = 0x5A;
  r.telegraph_factor = 9;
  r.com_port = 2;
  return r;
}

class SettingsTest : public testing::ProgramTest {
 protected:
  SettingsTest() {
    // The path is built from the current directory, so the directory must be set first; loads and
    // saves then stay inside the temporary folder.
    sim.current_directory_set(dir.str());
    EXPECT_TRUE(settings_path_build());
  }
  std::filesystem::path file() const { return dir.path() / "BEEPLO.INI"; }
  // Loads and validates as at start; the number of faults.
  int load() {
    // Zeroed first, so that the result counts the faults of this load alone. Faults of reading and
    // of the range check add up in the same counter.
    settings.settings_faults = 0;
    settings_load();
    settings_validate();
    return settings.settings_faults;
  }
  TempDir dir;
};

TEST(SettingsImage, IsLittleEndianWordsThenBytesInFileOrder) {
  const Bytes image = image_of(settings_default_values);
  // Thirteen words fill bytes 0 to 25 and thirteen single bytes follow in 26 to 38. Hence
  // aux_word_7, the last word, is at 24 and aux_byte_4 at 26 + 3 = 29.
  ASSERT_EQ(image.size(), 39u);
  EXPECT_EQ(image[0], 0x7C);  // loop_speed 380 = 0x017C, low byte first
  EXPECT_EQ(image[1], 0x01);
  EXPECT_EQ(image[8], 225);  // receive_idle_limit
  EXPECT_EQ(image[24], 15);  // aux_word_7
  EXPECT_EQ(image[29], 1);   // aux_byte_4
  EXPECT_EQ(image[36], 41);  // send_unit_factor
  EXPECT_EQ(image[37], 3);   // telegraph_factor
  EXPECT_EQ(image[38], 1);   // com_port
  const SettingsRecord r = valid_record();
  // The way back gives the same record. 0xBEEF in aux_word_7 needs both of its bytes, so a lost
  // high byte would show.
  EXPECT_EQ(settings_from_image(settings_image(r)), r);
}

TEST(SettingsImage, InitialValuesDifferFromDefaultsInThreeAuxFields) {
  SettingsRecord r = settings_initial_values;
  EXPECT_EQ(r.aux_word_2, 6);
  EXPECT_EQ(r.aux_word_5, 6);
  EXPECT_EQ(r.aux_byte_4, 0);
  // With these three set to the defaults the records must be equal, which proves that no other
  // field differs.
  r.aux_word_2 = 5;
  r.aux_word_5 = 1;
  r.aux_byte_4 = 1;
  EXPECT_EQ(r, settings_default_values);
}

TEST_F(SettingsTest, PathIsTheCurrentDirectoryAndTheFileName) {
  struct Case {
    std::optional<std::string> directory;
    bool built;
    std::string path;
  };
  // A slash is added only where the directory does not end in one, and a long directory is not
  // cut. With no current directory the call fails and leaves the path as it was.
  const Case cases[] = {
      {"/home/op/cw", true, "/home/op/cw/BEEPLO.INI"},
      {"/", true, "/BEEPLO.INI"},
      {"/srv/", true, "/srv/BEEPLO.INI"},
      {std::string(300, 'x').insert(0, "/"), true, "/" + std::string(300, 'x') + "/BEEPLO.INI"},
      {std::nullopt, false, "a:"},
  };
  for (const Case& c : cases) {
    // Reset for each case, so that a path left by the case before cannot pass for this one's.
    settings.settings_path = "a:";
    sim.current_directory_set(c.directory);
    EXPECT_EQ(settings_path_build(), c.built);
    EXPECT_EQ(settings.settings_path, c.path);
  }
}

TEST_F(SettingsTest, ValidFileIsReadUnchangedAndWrittenBackByteForByte) {
  file_write(file(), image_of(valid_record()));
  EXPECT_EQ(load(), 0);
  EXPECT_EQ(settings, valid_record());
  EXPECT_EQ(settings_save(), 0);
  EXPECT_EQ(file_bytes(file()), image_of(valid_record()));
}

TEST_F(SettingsTest, LongFileIsReadFromItsFirst39BytesAndRewrittenWith39) {
  Bytes bytes = image_of(valid_record());
  bytes.push_back(0x42);
  bytes.push_back(0x43);
  file_write(file(), bytes);
  EXPECT_EQ(load(), 0);
  // The two extra bytes do not count as a fault, and the save below drops them.
  EXPECT_EQ(settings, valid_record());
  EXPECT_EQ(settings_save(), 0);
  EXPECT_EQ(file_bytes(file()), image_of(valid_record()));
}

TEST_F(SettingsTest, ShortMissingOrUnopenableFilesAreFaults) {
  // Missing.
  EXPECT_GT(load(), 0);
  // Empty: every field reads 0xFF / 0xFFFF.
  file_write(file(), {});
  EXPECT_GT(load(), 0);
  EXPECT_EQ(settings.loop_speed, 0xFFFF);
  EXPECT_EQ(settings.com_port, 0xFF);
  // 38 bytes: only com_port is missing, and reads 255.
  Bytes bytes = image_of(valid_record());
  bytes.pop_back();
  file_write(file(), bytes);
  // Being short is no fault in itself: the missing byte reads as 255, and the range check refuses
  // that as com_port.
  EXPECT_EQ(load(), 1);
  EXPECT_EQ(settings.com_port, 255);
  EXPECT_EQ(settings.telegraph_factor, valid_record().telegraph_factor);
  // A folder in the file's place cannot be opened for reading and writing.
  std::filesystem::remove(file());
  std::filesystem::create_directory(file());
  // Filled with valid values first, so that the only fault left to count is the failed open.
  settings = valid_record();
  EXPECT_EQ(load(), 0 + 1);
  EXPECT_EQ(settings, valid_record()) << "the record keeps what it holds";
}

// A read error is a fault of its own: a file whose reading fails after 38
// bytes has two (the error, and com_port missing), where a file of 38
// bytes has one.
TEST_F(SettingsTest, AReadErrorIsAFaultOfItsOwn) {
  file_write(file(), image_of(valid_record()));
  platform::PosixFileCalls calls = platform::posix_file_calls();
  // Stands in for read: it hands out bytes up to offset 38 and then fails with EIO. The file
  // offset tells how far reading has come, so this works whatever sizes the caller asks for.
  calls.read = [](int fd, void* into, std::size_t size) -> ssize_t {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= 38) {
      errno = EIO;
      return -1;
    }
    return ::read(fd, into, std::min(size, static_cast<std::size_t>(38 - at)));
  };
  const platform::PosixFileCallsSwap failing(calls);
  // One fault is the error itself, the other com_port, which was never read and holds 255.
  EXPECT_EQ(load(), 2);
  EXPECT_EQ(settings.com_port, 255);
  EXPECT_EQ(settings.telegraph_factor, valid_record().telegraph_factor);
}

TEST_F(SettingsTest, ASaveWhoseWriteOrRenameFailsFailsAndSaysWhy) {
  using testing::FileCall;
  for (const FileCall call :
       {FileCall::write, FileCall::fsync, FileCall::close, FileCall::rename}) {
    SCOPED_TRACE(testing::file_call_name(call));
    // Written again in each round, because the save that ends the round before has put the
    // defaults into the file.
    file_write(file(), image_of(valid_record()));
    settings = settings_default_values;
    {
      // The replaced calls last until the end of this block; after it the real ones are back and
      // the same save succeeds.
      const platform::PosixFileCallsSwap failing(testing::file_calls_failing(call));
      EXPECT_EQ(settings_save(), -1);
    }
    EXPECT_EQ(sim.file_replace_failure(), std::strerror(testing::file_call_error(call)));
    // A failure at any of the four steps, even the last one, rename, leaves the old record in
    // place.
    EXPECT_EQ(file_bytes(file()), image_of(valid_record()));
    EXPECT_EQ(settings_save(), 0) << "and the next save works";
    // A save that works also clears the reason kept from the failed one.
    EXPECT_EQ(sim.file_replace_failure(), "");
  }
}

TEST_F(SettingsTest, ReadOnlyFileCannotBeOpenedForReadingAndWriting) {
  file_write(file(), image_of(valid_record()));
  std::filesystem::permissions(
      file(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  settings = valid_record();
  EXPECT_EQ(load(), 1);
  settings = settings_default_values;
  // Renaming a new file over this one would need write permission for the folder only, so the save
  // has to respect the file's own permissions to fail here.
  EXPECT_EQ(settings_save(), -1);
  EXPECT_EQ(file_bytes(file()), image_of(valid_record()));
}

TEST_F(SettingsTest, EachFieldOutOfRangeIsOneFault) {
  struct Case {
    const char* what;
    void (*change)(SettingsRecord&);
    int faults;
  };
  // Each case changes a record that has no faults, so the count comes from the change alone. Both
  // ends of a range belong to it: loop_speed 40 and 30000 pass, 39 and 30001 do not.
  const Case cases[] = {
      {"loop_speed 40", [](SettingsRecord& r) { r.loop_speed = 40; }, 0},
      {"loop_speed 30000", [](SettingsRecord& r) { r.loop_speed = 30000; }, 0},
      {"loop_speed 39", [](SettingsRecord& r) { r.loop_speed = 39; }, 1},
      {"loop_speed 30001", [](SettingsRecord& r) { r.loop_speed = 30001; }, 1},
      {"com_port 0", [](SettingsRecord& r) { r.com_port = 0; }, 1},
      {"com_port 3", [](SettingsRecord& r) { r.com_port = 3; }, 1},
      {"receive_unit 3", [](SettingsRecord& r) { r.receive_unit = 3; }, 1},
      {"receive_unit 151", [](SettingsRecord& r) { r.receive_unit = 151; }, 1},
      {"send_speed_item 17", [](SettingsRecord& r) { r.send_speed_item = 17; }, 1},
      {"receive_speed_item 0", [](SettingsRecord& r) { r.receive_speed_item = 0; }, 1},
      {"aux_word_2 8", [](SettingsRecord& r) { r.aux_word_2 = 8; }, 1},
      {"aux_word_3 4", [](SettingsRecord& r) { r.aux_word_3 = 4; }, 1},
      {"aux_word_4 5", [](SettingsRecord& r) { r.aux_word_4 = 5; }, 1},
      {"aux_word_5 0", [](SettingsRecord& r) { r.aux_word_5 = 0; }, 1},
      {"telegraph_speed_item 7", [](SettingsRecord& r) { r.telegraph_speed_item = 7; }, 1},
      {"aux_word_6 4", [](SettingsRecord& r) { r.aux_word_6 = 4; }, 1},
      {"untested fields take any value",
       [](SettingsRecord& r) {
         r.receive_idle_limit = 0;
         r.aux_word_7 = 0xFFFF;
         r.aux_byte_1 = 255;
         r.receive_fixed_unit = 200;
         r.send_unit_factor = 0;
       },
       0},
      {"three fields at once",
       [](SettingsRecord& r) {
         r.com_port = 9;
         r.loop_speed = 1;
         r.aux_word_1 = 0;
       },
       3},
  };
  for (const Case& c : cases) {
    SettingsRecord r = valid_record();
    c.change(r);
    file_write(file(), image_of(r));
    EXPECT_EQ(load(), c.faults) << c.what;
    // A bad value stays in the record as read; it is neither clamped nor replaced by its default.
    EXPECT_EQ(settings, r) << c.what << ": loading changes nothing";
  }
}

TEST_F(SettingsTest, DefaultsReplaceTheWholeRecord) {
  settings = valid_record();
  settings.settings_faults = 3;
  settings_defaults();
  // Equal although the fault count is 3, so the comparison looks at the saved fields only.
  EXPECT_EQ(settings, settings_default_values);
  EXPECT_EQ(settings.settings_faults, 3) << "the fault count is left alone";
}

TEST_F(SettingsTest, SaveCreatesA39ByteFileOrFailsWithoutWriting) {
  settings = valid_record();
  EXPECT_EQ(settings_save(), 0);
  EXPECT_EQ(file_bytes(file()), image_of(valid_record()));

  // A folder in the file's place: nothing is written, the folder stays.
  std::filesystem::remove(file());
  std::filesystem::create_directory(file());
  // Something inside the folder shows that the failed save neither removed nor emptied it.
  std::filesystem::create_directory(file() / "inside");
  EXPECT_EQ(settings_save(), -1);
  EXPECT_TRUE(std::filesystem::is_directory(file() / "inside"));

  // A missing folder.
  sim.current_directory_set((dir.path() / "gone").string());
  // Building the path succeeds although the folder does not exist; only the save finds out.
  ASSERT_TRUE(settings_path_build());
  EXPECT_EQ(settings_save(), -1);
  // The one entry left is the folder named BEEPLO.INI.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file is left behind";
}

TEST_F(SettingsTest, UnbuiltPathWritesNoFile) {
  const auto before = std::filesystem::current_path();
  // "a:" is an ordinary relative file name on POSIX, so a save that took it as a path would create
  // it in the working directory, here the temporary folder.
  std::filesystem::current_path(dir.path());
  settings.settings_path = "a:";
  EXPECT_EQ(settings_save(), -1);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a:"));
  // The working directory belongs to the whole process, so later tests would otherwise run in this
  // folder.
  std::filesystem::current_path(before);
}

TEST_F(SettingsTest, SaveThatFailsMidwayLeavesTheOldFileIntact) {
  // A child process whose files may not grow past 20 bytes: the write of
  // the new record fails after part of it.
  file_write(file(), image_of(valid_record()));
  settings = settings_default_values;
  // The limit holds for a whole process and a lowered hard limit cannot be raised again without
  // privilege, so only a child may set it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit return an
    // error that settings_save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // 20 bytes are fewer than the 39 of the image, so the file can take the first part only. The
    // child then leaves by _exit, which runs no destructors or exit handlers of the test program.
    const rlimit limit{20, 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(settings_save() == -1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit status to look at, so this comes before the status is
  // read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save reports -1";
  EXPECT_EQ(file_bytes(file()), image_of(valid_record()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file is left behind";
}

}  // namespace
}  // namespace beeplo
