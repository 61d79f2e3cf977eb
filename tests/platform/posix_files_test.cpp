#include "platform/posix_files.h"

#include <sys/stat.h>

#include <filesystem>

#include "support/program_test.h"

namespace beeplo::platform {
namespace {

using beeplo::testing::file_bytes;
using beeplo::testing::file_write;
using beeplo::testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

TEST(PosixFiles, ReplaceKeepsPermissionsAndFollowsLinks) {
  TempDir dir;
  const auto real = dir.path() / "real.ini";
  const auto link = dir.path() / "link.ini";
  file_write(real, {1, 2, 3});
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

TEST(PosixFiles, ReplaceFailsOnDevicesThatCannotTakeTheData) {
  EXPECT_FALSE(posix_file_replace("/dev/full", Bytes(39, 0)));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full")) << "the device is not replaced";
  EXPECT_FALSE(posix_file_replace("", Bytes(3, 0)));
}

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
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& not_a_file : {dir.str(), (dir.path() / "missing").string(),
                                        std::string("/dev/null"), fifo.string(), std::string("")}) {
    EXPECT_FALSE(posix_file_read(not_a_file, 1000)) << not_a_file;
  }
}

}  // namespace
}  // namespace beeplo::platform
