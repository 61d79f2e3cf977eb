// The interactive trainers' settings file: its format, and the one copy of
// it that every trainer reads and writes.
#include "settings/trainer_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "settings/settings.h"
#include "settings/trainer_files.h"
#include "support/program_test.h"

namespace beeplo {
namespace {

// The lists' notices shorten a long path in the middle and keep the file's
// name whole.
TEST(PathFitTest, APathTooLongIsShortenedInTheMiddleKeepingItsName) {
  const struct {
    const char* path;
    std::size_t room;
    const char* shown;
  } cases[] = {
      {"/usr/share/hamradio-files/MASTER.SCP", 40, "/usr/share/hamradio-files/MASTER.SCP"},
      {"/home/operator/contest/lists/2026/MASTER.SCP", 30, "/home/operator/c.../MASTER.SCP"},
      {"/home/operator/contest/lists/2026/MASTER.SCP", 15, "/.../MASTER.SCP"},
      {"/a/a-list-with-a-very-long-name.dat", 20, "...ery-long-name.dat"},
      {"MASTER.SCP", 6, "...SCP"},
  };
  for (const auto& c : cases) {
    const std::string shown = path_fit(c.path, c.room);
    EXPECT_EQ(shown, c.shown) << c.path;
    EXPECT_LE(shown.size(), c.room);
  }
}

TEST(TrainerFileTest, ADamagedFileIsRefusedAndLeftEmpty) {
  const char* damaged[] = {
      "[contest]\ncall = K1ABC\n",  // no version
      "call = K1ABC\n",             // no version either
      "version = 0\n[contest]\n",
      "version = x\n[contest]\n",
      "version = 1\nversion = 1\n",
      "version = 1\n[contest]\nthis is no setting\n",
      "version = 1\n[contest]\ncall = K1ABC\ncall = K1ABD\n",
      "version = 1\n[contest]\n[contest]\n",
      "version = 1\n[con test]\n",
      "version = 1\n[contest\n",
      "version = 1\n[contest]\nnoise = 3\x01\n",
      "\xff\xfe binary garbage \x80\n",
  };
  for (const char* text : damaged) {
    TrainerFile file;
    file.set("qso", "mode", "cq");
    EXPECT_FALSE(file.parse(text)) << text;
    EXPECT_EQ(file, TrainerFile()) << text;
  }
  // A NUL in the middle of the text, read as the bytes they are.
  const char bytes[] = "version = 1\n[contest]\nnoise = 3\0\n";
  TrainerFile file;
  EXPECT_FALSE(file.parse(std::string(bytes, sizeof bytes - 1)));
  // No text is no file: empty, not damaged.
  EXPECT_TRUE(file.parse(""));
}

TEST(TrainerFileTest, KeysOfEverySectionAreKeptInTheirOrder) {
  TrainerFile file;
  ASSERT_TRUE(file.parse("# mine\nversion = 1\n[contest]\ncall = K1ABC\n[qso]\nlater = 2\n"));
  file.set("qso", "start", "station");
  file.set("contest", "call", "DL1ABC");
  file.set("new", "x", "1");
  EXPECT_EQ(file.text(),
            "# BEEPLO: settings and best scores of the interactive trainers\nversion = 1\n"
            "\n[contest]\ncall = DL1ABC\n\n[qso]\nlater = 2\nstart = station\n\n[new]\nx = 1\n");
  ASSERT_NE(file.find("qso", "later"), nullptr);
  EXPECT_EQ(*file.find("qso", "later"), "2");
  EXPECT_EQ(file.find("qso", "none"), nullptr);
  file.erase("qso");
  EXPECT_EQ(file.section("qso"), nullptr);
}

// A file is the same whether it was read or built: written and read back,
// it compares equal, so a save that changed nothing is seen as none.
TEST(TrainerFileTest, WrittenAndReadBackAFileIsTheSame) {
  const auto built = [](auto&& fill) {
    TrainerFile file;
    fill(file);
    return file;
  };
  const TrainerFile cases[] = {
      TrainerFile(),
      built([](TrainerFile& f) { f.set("contest", "call", "DL1ABC"); }),
      built([](TrainerFile& f) {
        f.set("qso", "speed", "20");
        f.set("", "owner", "me");
      }),
  };
  for (const TrainerFile& file : cases) {
    TrainerFile again;
    ASSERT_TRUE(again.parse(file.text())) << file.text();
    EXPECT_EQ(again, file) << file.text();
  }
  // The keys before the first section are written before it.
  EXPECT_EQ(cases[2].text(),
            "# BEEPLO: settings and best scores of the interactive trainers\nversion = 1\n"
            "owner = me\n\n[qso]\nspeed = 20\n");
}

// Another copy of the program's changes since this one read the file, and
// this one's, are both in the file it writes.
TEST(TrainerFileTest, AMergeKeepsBothCopiesChanges) {
  struct Case {
    const char* what;
    const char* base;
    const char* ours;
    const char* theirs;
    const char* merged;
  };
  const Case cases[] = {
      {"a key each, in one section", "[qso]\nspeed = 20\nstart = station\n",
       "[qso]\nspeed = 25\nstart = station\n", "[qso]\nspeed = 20\nstart = operator\n",
       "[qso]\nspeed = 25\nstart = operator\n"},
      {"a section each", "", "[contest]\ncall = DL1ABC\n", "[qso]\ncall = W1AW\n",
       "[qso]\ncall = W1AW\n\n[contest]\ncall = DL1ABC\n"},
      {"the same key: this copy's, the one that writes now", "[qso]\nspeed = 20\n",
       "[qso]\nspeed = 25\n", "[qso]\nspeed = 30\n", "[qso]\nspeed = 25\n"},
      {"a section this copy removed goes, one the other removed stays gone",
       "[a]\nk = 1\n\n[b]\nk = 2\n", "[b]\nk = 2\n", "[a]\nk = 1\n", ""},
      {"best scores: both lists, each entry once", "[contest.best.pile_up]\n1 = 500 120 100\n",
       "[contest.best.pile_up]\n1 = 700 130 300\n2 = 500 120 100\n",
       "[contest.best.pile_up]\n1 = 600 125 200\n2 = 500 120 100\n",
       "[contest.best.pile_up]\n1 = 600 125 200\n2 = 500 120 100\n3 = 700 130 300\n"},
  };
  const auto file_of = [](const std::string& body) {
    TrainerFile file;
    EXPECT_TRUE(file.parse("version = 1\n" + body)) << body;
    return file;
  };
  for (const Case& c : cases) {
    const TrainerFile merged =
        TrainerFile::merged(file_of(c.base), file_of(c.ours), file_of(c.theirs));
    EXPECT_EQ(merged, file_of(c.merged)) << c.what << ":\n" << merged.text();
  }
}

// The trainers share one copy of the file: what one sets the other's
// write keeps, and a damaged file is read as empty and written anew.
class TrainerFilesTest : public testing::ProgramTest {
 protected:
  TrainerFilesTest() { settings.settings_path = (dir.path() / "BEEPLO.INI").string(); }
  std::string written() const {
    std::ifstream in(dir.path() / "TRAINERS.INI");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  testing::TempDir dir;
};

TEST_F(TrainerFilesTest, OneCopyForAllTrainersReadOnceAndWrittenWhole) {
  std::ofstream(dir.path() / "TRAINERS.INI") << "version = 1\n[contest]\ncall = K1ABC\n";
  trainer_file_load();
  EXPECT_FALSE(trainer_files.damaged);
  trainer_files.file.set("qso", "start", "operator");
  ASSERT_TRUE(trainer_file_save());
  trainer_file_load();  // not read again in this run
  trainer_files.file.set("contest", "call", "DL1ABC");
  ASSERT_TRUE(trainer_file_save());
  const std::string text = written();
  EXPECT_NE(text.find("[contest]\ncall = DL1ABC\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[qso]\nstart = operator\n"), std::string::npos) << text;
  EXPECT_FALSE(trainer_files.save_failed);
}

TEST_F(TrainerFilesTest, ADamagedFileIsReadAsEmptyUntilItIsWrittenAnew) {
  std::ofstream(dir.path() / "TRAINERS.INI") << "version = 1\n[contest\n";
  trainer_file_load();
  EXPECT_TRUE(trainer_files.damaged);
  EXPECT_EQ(trainer_files.file, TrainerFile());
  trainer_files.file.set("qso", "show_copy", "no");
  ASSERT_TRUE(trainer_file_save());
  EXPECT_FALSE(trainer_files.damaged);
  EXPECT_NE(written().find("[qso]\nshow_copy = no\n"), std::string::npos);
}

TEST_F(TrainerFilesTest, AnotherCopysSaveInBetweenIsMergedNotOverwritten) {
  std::ofstream(dir.path() / "TRAINERS.INI") << "version = 1\n[contest]\ncall = K1ABC\n";
  trainer_file_load();
  // The other copy, meanwhile.
  std::ofstream(dir.path() / "TRAINERS.INI")
      << "version = 1\n[contest]\ncall = K1ABC\n\n[qso]\nspeed = 30\n";
  trainer_files.file.set("contest", "call", "DL1ABC");
  EXPECT_EQ(trainer_file_notice(), "");
  ASSERT_TRUE(trainer_file_save());
  EXPECT_TRUE(trainer_files.merged);
  const std::string kept = "TRAINERS.INI: another copy's changes were kept with this one's";
  EXPECT_EQ(trainer_file_notice(), kept) << "the menus say so";
  const std::string text = written();
  EXPECT_NE(text.find("[contest]\ncall = DL1ABC\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[qso]\nspeed = 30\n"), std::string::npos) << text;
  EXPECT_EQ(*trainer_files.file.find("qso", "speed"), "30") << "the trainers see it too";
  // Nothing changed in between: written as it stands.
  trainer_files.file.set("qso", "speed", "35");
  ASSERT_TRUE(trainer_file_save());
  EXPECT_FALSE(trainer_files.merged);
  EXPECT_NE(written().find("[qso]\nspeed = 35\n"), std::string::npos) << written();
  EXPECT_EQ(trainer_file_notice(), kept) << "for the rest of the run";
}

// A file too large to be ours counts as damaged: the notice, and kept as
// TRAINERS.INI.bak before the first save replaces it.
TEST_F(TrainerFilesTest, AnOversizeFileIsDamagedAndKeptAsABackupBeforeItIsReplaced) {
  const std::string big = "version = 1\n[contest]\n" + std::string(1u << 20, '#') + "\n";
  std::ofstream(dir.path() / "TRAINERS.INI") << big;
  trainer_file_load();
  EXPECT_TRUE(trainer_files.damaged);
  trainer_files.file.set("qso", "speed", "25");
  ASSERT_TRUE(trainer_file_save());
  std::ifstream in(dir.path() / "TRAINERS.INI.bak");
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), big);
  EXPECT_NE(written().find("[qso]\nspeed = 25\n"), std::string::npos);
  EXPECT_FALSE(trainer_files.damaged);
}

TEST_F(TrainerFilesTest, AFileThatCannotBeWrittenIsSaid) {
  // A folder where the file would go: no file can take its place.
  std::filesystem::create_directory(dir.path() / "TRAINERS.INI");
  trainer_file_load();
  EXPECT_FALSE(trainer_files.damaged);
  EXPECT_FALSE(trainer_file_save());
  EXPECT_TRUE(trainer_files.save_failed);
  // Without a folder for BEEPLO.INI there is no file at all.
  settings.settings_path = "a:";
  EXPECT_EQ(trainer_file_path(), "");
  EXPECT_FALSE(trainer_file_save());
}

}  // namespace
}  // namespace beeplo
