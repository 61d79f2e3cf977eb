// The practice history: its lines written and read back, damaged lines
// skipped, the file kept beside BEEPLO.INI across a restart (or left alone
// when it cannot be read), and the history screen's charts as cells.
#include "trainer/practice_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "trainer/copy_check.h"
#include "trainer/history_screen.h"
#include "trainer/history_storage.h"
#include "trainer/send_practice.h"
#include "trainer/trainer_screen_test.h"
#include "trainer/trainer_state.h"

namespace beeplo {
namespace {

using testing::ms;
using testing::seconds;

// The counts come from a real copy_check of the two texts, so a record's totals and its character
// counts agree. Speed and spacing are fixed at 20 and 2, and the lesson is 0 unless given.
PracticeRecord record_of(std::int64_t time, const char* sent, const char* copied, int lesson = 0) {
  const CopyCheck check = copy_check(copy_words(sent), copy_words(copied));
  PracticeRecord r;
  r.time = time;
  r.wpm = 20;
  r.extra_space = 2;
  r.lesson = lesson;
  r.sent = check.sent;
  r.copied = check.copied;
  r.right = check.right;
  r.counts = check.counts;
  return r;
}

TEST(PracticeHistory, ALineHoldsAPracticeAndReadsBackTheSame) {
  const PracticeRecord r = record_of(1798191679, "KM =, KM", "km =. k", 14);
  const std::string line = history_line(r);
  // Character counts read sent/right, in the order of their codes. Of the six characters sent, the
  // comma was copied as a full stop, giving ,=1/0, and the last M is missing, giving M=2/1. That
  // leaves four right, and small letters in the copy count as their capitals.
  EXPECT_EQ(line,
            "2026-12-25T09:41:19Z wpm=20 extra=2 lesson=14 sent=6 copied=5 right=4 ,=1/0 ==1/1 "
            "K=2/2 M=2/1");
  EXPECT_EQ(history_line_read(line), r);
  // Times at the edges of the calendar conversion: the epoch itself, one second before it
  // (1969-12-31T23:59:59Z) and the leap day 2000-02-29.
  for (const std::int64_t t : {0LL, -1LL, 951782400LL}) {
    PracticeRecord at = r;
    at.time = t;
    EXPECT_EQ(history_line_read(history_line(at)), at) << history_line(at);
  }
}

TEST(PracticeHistory, LinesThatAreNoPracticeAreSkipped) {
  const std::string good =
      "2026-12-25T09:41:19Z wpm=26 extra=0 lesson=0 sent=2 copied=2 right=1 K=2/1";
  // Most of these differ from a good line in one point, so that each rule is tried alone. K=1/2
  // claims two right of one sent, and the line after it names K twice.
  const char* bad[] = {
      "2026-02-30T09:41:19Z wpm=26 extra=0 lesson=0 sent=2 copied=2 right=1",  // no such day
      "2026-12-25 wpm=26 extra=0 lesson=0 sent=2 copied=2 right=1",            // no time
      "2026-12-25T09:41:19Z wpm=26 extra=0 lesson=0 sent=2 copied=2",          // no right
      "2026-12-25T09:41:19Z wpm=26 extra=0 lesson=0 sent=2 copied=2 right=3",  // more right than
                                                                               // sent
      "2026-12-25T09:41:19Z wpm=26 extra=0 lesson=0 sent=2 copied=2 right=1 K=1/2",
      "2026-12-25T09:41:19Z wpm=26 extra=0 lesson=0 sent=2 copied=2 right=1 K=1/1 K=1/1",
      "2026-12-25T09:41:19Z wpm=x extra=0 lesson=0 sent=2 copied=2 right=1",
      "2026-12-25T09:41:19Z wpm=-3 extra=0 lesson=0 sent=2 copied=2 right=1",
      "garbage",
  };
  // The first good line ends with CR LF and an empty line follows. Neither may count as damage,
  // since the number skipped has to equal the number of bad lines.
  std::string text = good + "\r\n\n";
  for (const char* line : bad) text += std::string(line) + "\n";
  text += good + " later=5";  // a key of a later version, and no line end
  int skipped = 0;
  const std::vector<PracticeRecord> records = history_read(text, skipped);
  EXPECT_EQ(skipped, static_cast<int>(std::size(bad)));
  ASSERT_EQ(records.size(), 2u);
  // Equality shows that neither the CR after the first line nor the unknown key in the last one
  // leaves a trace in the record.
  EXPECT_EQ(records[0], records[1]);
  EXPECT_EQ(records[0].counts['K'], (CharacterCount{2, 1}));
}

// Practices run against a log in a temporary folder. The settings path decides where it goes:
// PRACTICE.LOG is looked for beside the BEEPLO.INI named there, though no such settings file is
// created.
class HistoryFile : public testing::TrainerScreenTest {
 protected:
  HistoryFile() { settings.settings_path = (dir.path() / "BEEPLO.INI").string(); }
  // One practice copied into the pad at `time` (calendar seconds).
  void practice(std::int64_t time, const std::string& text, const std::string& copy) {
    // The keys are queued before send_practice runs, because it returns only when the practice is
    // over. Without a copy there is no results window, so an Escape queued then would be left for
    // the next practice.
    sim.calendar_seconds_set(time);
    buffer_fill(text);
    sim.type_text_at(at_ + ms(10), copy, ms(20));  // while the text is sent
    at_ += seconds(60);
    sim.type_at(at_, '\r');                  // the end line
    if (!copy.empty()) press({key_escape});  // the results window
    send_practice();
  }
  std::string file_text() const {
    const std::vector<std::uint8_t> bytes = testing::file_bytes(dir.path() / "PRACTICE.LOG");
    return {bytes.begin(), bytes.end()};
  }
  testing::TempDir dir;
};

TEST_F(HistoryFile, EachCheckedPracticeIsALineReadBackAfterARestart) {
  practice(1798191679, "KMKM", "kmkm");
  practice(1798191779, "EEEE", "");  // nothing copied: not checked, not kept
  practice(1798191879, "MMKK", "mmkx");
  EXPECT_EQ(file_text(),
            "2026-12-25T09:41:19Z wpm=26 extra=0 lesson=0 sent=4 copied=4 right=4 K=2/2 M=2/2\n"
            "2026-12-25T09:44:39Z wpm=26 extra=0 lesson=0 sent=4 copied=4 right=3 K=2/1 M=2/2\n");
  // A new run reads it and adds to it.
  const std::vector<PracticeRecord> before = trainer.history;
  // A restart in one process: the hooks come off before the state is reset and go back on once the
  // screen is ready. The defaults overwrite the settings path, so it must be set again before
  // history_load, or the log in the temporary folder would not be found.
  hooks_remove();
  program_state_reset();
  settings = settings_default_values;
  settings.settings_path = (dir.path() / "BEEPLO.INI").string();
  screen_init();
  hooks_install(keyboard_handler);
  history_load();
  EXPECT_EQ(trainer.history, before);
  practice(1798195479, "UR", "ur");
  EXPECT_EQ(trainer.history.size(), 3u);
  // The new practice is 3600 seconds after the last one and is stamped 10:44:39Z, so this text can
  // only come from the older line.
  EXPECT_NE(file_text().find("09:44:39Z"), std::string::npos) << "the older lines kept";
}

TEST_F(HistoryFile, AFileThatCannotBeReadIsLeftAloneAndTheWindowSaysSo) {
  struct Case {
    const char* what;
    bool folder;  // a folder in its place, else a file too large to be ours
    const char* problem;
  };
  const Case cases[] = {
      {"a folder in its place", true,
       "PRACTICE.LOG cannot be written: practices last until the program ends"},
      {"a file of 17 MB", false,
       "PRACTICE.LOG cannot be read: practices are not kept; move it away"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path path = dir.path() / "PRACTICE.LOG";
    std::filesystem::remove_all(path);
    // Forgets the practice of the round before; otherwise the history would hold two records at
    // the end of the second round instead of one.
    trainer.reset();
    if (c.folder) {
      std::filesystem::create_directory(path);
    } else {
      testing::file_write(path, std::vector<std::uint8_t>(17u << 20, 'x'));
    }
    sim.calendar_seconds_set(1798191679);
    buffer_fill("KM");
    sim.type_text_at(at_ + ms(10), "km", ms(20));
    // Moving the clock inside the call puts the probe and the Escape after this Enter. The probe
    // has to come between the two, while the results window is still open.
    sim.type_at(at_ += seconds(30), '\r');
    std::string shown;
    probe([&] { shown = text_at(21, 3, 72); });
    press({key_escape});
    send_practice();
    // Cuts the blanks that fill the row. If the row is blank throughout, find_last_not_of gives
    // npos, npos + 1 wraps to 0 and the comparison is with an empty text.
    EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1), c.problem);
    EXPECT_EQ(trainer.history.size(), 1u) << "kept for the run";
    if (c.folder) {
      EXPECT_TRUE(std::filesystem::is_directory(path));
    } else {
      EXPECT_EQ(std::filesystem::file_size(path), 17u << 20) << "not written over";
    }
  }
}

TEST_F(HistoryFile, TheHistoryScreenDrawsBothChartsInCells) {
  // Three practices: 100 %, 75 % and 50 %; K always right, M half, U never.
  trainer.history_loaded = true;
  trainer.history = {record_of(1798191679, "KKKK", "kkkk"),
                     record_of(1798191779, "KKMM", "kkmx", 1),
                     record_of(1798191879, "KMUU", "kxxx", 2)};
  // Sets the third practice to 50 %, where the copy above gives one right of four. M then has two
  // right of four over the last two practices, which is 50 %; K has seven of seven and U none of
  // two.
  trainer.history[2].counts['M'] = {2, 1};
  trainer.history[2].sent = 4;
  trainer.history[2].right = 2;
  std::vector<std::string> rows;
  std::vector<std::uint8_t> colours;
  probe([&] {
    for (int r = 4; r <= 23; ++r) rows.push_back(sim.row_text(r).substr(2, 76));
    // Row 12 is the foot of the upper chart, where even the shortest bar has a block. The three
    // bars stand in columns 9, 11 and 13.
    for (const int c : {9, 11, 13}) colours.push_back(sim.cell(12, c).attribute);
  });
  press({key_escape});
  history_screen();
  const std::string b = "\xDB";  // a full block
  const std::string d = "\xFA";  // the 90 % line
  // Fills a row to the 76 columns inside the frame. The text must not be longer, because the
  // unsigned difference would wrap to a huge count.
  const auto line = [](const std::string& text) {
    return text + std::string(76 - text.size(), ' ');
  };
  // The upper chart is 8 rows high, so 100, 75 and 50 % fill 8, 6 and 4 of them. The lower one has
  // 6 rows: K fills them, M fills 3, and U at 0 % is drawn as an underscore to tell it from a
  // character that was not sent.
  const std::vector<std::string> expected = {
      line(" Accuracy of the last 3 practices, in %"),
      line(" 100   " + b + d + d + d + d + d),
      line("       " + b),
      line("       " + b + " " + b),
      line("       " + b + " " + b),
      line("  50   " + b + " " + b + " " + b),
      line("       " + b + " " + b + " " + b),
      line("       " + b + " " + b + " " + b),
      line("   0   " + b + " " + b + " " + b),
      line(" 2026-12-25 09:41 to 2026-12-25 09:44, last 50 % at 20 wpm, lesson 2"),
      line(" Each character over the last 3 practices, in %"),
      line(" 100   " + b),
      line("       " + b),
      line("       " + b),
      line("       " + b + " " + b),
      line("       " + b + " " + b),
      line("   0   " + b + " " + b + " _"),
      line("       K M U"),
      std::string(76, '\xC4'),
      line("                              Enter/Esc = Back"),
  };
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(rows[r], expected[r]) << "row " << r + 4;
  EXPECT_EQ(colours, (std::vector<std::uint8_t>{0x0A, 0x0E, 0x0C}))
      << "green from 90 %, yellow from 70 %, red below";
}

}  // namespace
}  // namespace beeplo
