// The QSO trainer's settings in TRAINERS.INI's [qso], read and written
// beside the other trainers' sections, and changed on its settings screen.
#include "qso/qso_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "machine/hooks.h"
#include "qso/contact_history.h"
#include "qso/qso_menu.h"
#include "qso/qso_trainer_state.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "support/program_test.h"

namespace beeplo::qso {
namespace {

using testing::ms;

// Each case compares the whole settings object, so a key that also disturbed another field would
// fail. A value that can't be used must leave its default and raise the damaged flag; a usable one
// must not raise it.
TEST(QsoSettingsTest, ReadsEachKeyAndTakesTheDefaultForABadOne) {
  struct Case {
    const char* lines;
    bool damaged;
    QsoTrainerSettings expected;
  };
  // Starts from the default settings and changes the named fields alone, so a case states just how
  // it differs from the defaults.
  const auto with = [](auto change) {
    QsoTrainerSettings s;
    change(s);
    return s;
  };
  // The speed cases mark the borders: 0 is accepted and equals the defaults, 5 is damaged, 8 is
  // raised to 10 without damage, 15 is taken as it is, and 46 is damaged. Words such as Operator,
  // Beginner and HEAVY are read in either case, and break_in takes off as well as no.
  const Case cases[] = {
      {"", false, {}},
      {"[qso]\ncall = w1aw\nstart = Operator\nspeed = 18\nshow_copy = no\nanswers = typed\n", false,
       with([](QsoTrainerSettings& s) {
         // The file has w1aw: the call is turned to capitals on reading.
         s.call = "W1AW";
         s.qso.start_mode = StartMode::operator_calls;
         s.qso.speed_wpm = 18;
         s.qso.show_copy = false;
         s.typed = true;
       })},
      // The contest trainer's call until the QSO trainer has its own.
      {"[contest]\ncall = DL1ABC\n", false, with([](QsoTrainerSettings& s) { s.call = "DL1ABC"; })},
      {"[contest]\ncall = DL1ABC\n[qso]\ncall = K1ABC\n", false,
       with([](QsoTrainerSettings& s) { s.call = "K1ABC"; })},
      {"[qso]\nspeed = 0\n", false, {}},
      {"[qso]\nspeed = 5\n", true, {}},
      {"[qso]\nspeed = 15\n", false, with([](QsoTrainerSettings& s) { s.qso.speed_wpm = 15; })},
      // An older file's slow speeds are the slowest one now.
      {"[qso]\nspeed = 8\n", false, with([](QsoTrainerSettings& s) { s.qso.speed_wpm = 10; })},
      {"[qso]\nspeed = 46\n", true, {}},
      {"[qso]\nlevel = Beginner\n", false,
       with([](QsoTrainerSettings& s) { s.qso.level = Level::beginner; })},
      {"[qso]\nlevel = expert\n", true, {}},
      {"[qso]\nfist = HEAVY\n", false,
       with([](QsoTrainerSettings& s) { s.qso.fist = Fist::heavy; })},
      {"[qso]\nfist = shaky\n", true, {}},
      {"[qso]\nnoise = 7\nfading = no\nqrm = yes\n", false, with([](QsoTrainerSettings& s) {
         s.qso.noise = 7;
         s.qso.fading = false;
         s.qso.qrm = true;
       })},
      {"[qso]\nnoise = 11\n", true, {}},
      {"[qso]\nbreak_in = off\n", false,
       with([](QsoTrainerSettings& s) { s.qso.break_in = false; })},
      {"[qso]\nspeed = fast\n", true, {}},
      {"[qso]\nstart = nobody\n", true, {}},
      {"[qso]\nshow_copy = perhaps\n", true, {}},
      {"[qso]\nanswers = sung\n", true, {}},
      {"[qso]\ncall = W1 AW\n", true, {}},
      {"[qso]\ncall = /W1AW\n", true, {}},
      // A damaged call of its own is no call: the contest trainer's is taken,
      // as it will be once the empty one is written back.
      {"[contest]\ncall = DL1ABC\n[qso]\ncall = = typed\n", true,
       with([](QsoTrainerSettings& s) { s.call = "DL1ABC"; })},
  };
  for (const Case& c : cases) {
    TrainerFile file;
    // A bad value is no parse error. The file must parse in each case, the damaged ones too, and
    // qso_settings_read alone judges the values.
    ASSERT_TRUE(file.parse(std::string("version = 1\n") + c.lines)) << c.lines;
    bool damaged = false;
    EXPECT_EQ(qso_settings_read(file, damaged), c.expected) << c.lines;
    EXPECT_EQ(damaged, c.damaged) << c.lines;
  }
}

// Writing merges into the parsed file: the contest section stays, and so does a key in [qso] that
// the settings don't have.
TEST(QsoSettingsTest, WrittenBesideTheOtherTrainersKeysAndReadBackTheSame) {
  TrainerFile file;
  // The key named later is none of those written below. It must survive in its place, ahead of the
  // keys that are added.
  ASSERT_TRUE(file.parse("version = 1\n[contest]\ncall = DL1ABC\n[qso]\nlater = kept\n"));
  QsoTrainerSettings s;
  s.call = "W1AW";
  s.qso.start_mode = StartMode::operator_calls;
  s.qso.speed_wpm = 30;
  s.typed = true;
  s.qso.level = Level::advanced;
  s.qso.break_in = false;
  qso_settings_put(s, file);
  // The whole text is compared, so the order of the keys and the heading count too. Keys not set
  // above, such as fist and noise, are written with their defaults.
  EXPECT_EQ(file.text(),
            "# BEEPLO: settings and best scores of the interactive trainers\nversion = 1\n"
            "\n[contest]\ncall = DL1ABC\n"
            "\n[qso]\nlater = kept\ncall = W1AW\nstart = operator\nspeed = 30\n"
            "show_copy = yes\nlevel = advanced\nfist = typical\nbreak_in = no\nnoise = 3\n"
            "fading = yes\nqrm = no\nanswers = typed\n");
  bool damaged = false;
  // Reading back gives W1AW and not DL1ABC: the contest call in the same file no longer counts
  // once [qso] has its own.
  EXPECT_EQ(qso_settings_read(file, damaged), s);
  EXPECT_FALSE(damaged);
}

// Runs the real menu against simulated keys and a directory of its own. A test queues its keys and
// probes first and then calls qso_menu(), which works through them until Escape ends it.
class QsoSettingsScreenTest : public testing::ProgramTest {
 protected:
  QsoSettingsScreenTest() {
    // The defaults go in before the path, since this assignment would overwrite it. TRAINERS.INI
    // is looked for beside the BEEPLO.INI named here.
    settings = settings_default_values;
    settings.settings_path = (dir.path() / "BEEPLO.INI").string();
    // No test here creates these two files, so the menu runs without their data.
    sim.data_files_set({(dir.path() / "none.scp").string(), (dir.path() / "none.dat").string()});
    screen_init();
    hooks_install(keyboard_handler);
  }
  // Takes the keyboard handler out again after each test, to match the install in the constructor.
  ~QsoSettingsScreenTest() override { hooks_remove(); }
  // Queues the keys 100 ms apart and leaves at_ at the time of the last one. Nothing is handled
  // yet: the keys arrive once the menu runs.
  void press(const std::string& keys) {
    for (const char k : keys) sim.key_code_at(at_ += ms(100), static_cast<std::uint8_t>(k));
  }
  // Gives an empty text when the file doesn't exist, so a missing file shows up as a missing line
  // in the checks.
  std::string file_text() const {
    std::ifstream in(dir.path() / "TRAINERS.INI");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  testing::TempDir dir;
  // Time of the last queued key. A probe at at_ + 50 ms therefore falls halfway between that key
  // and the next, when the screen shows the result of the first.
  platform::Nanoseconds at_ = 0;
};

TEST_F(QsoSettingsScreenTest, EachChangeIsWrittenAtOnceAndTheMenuSaysIt) {
  std::ofstream(dir.path() / "TRAINERS.INI") << "version = 1\n[contest]\nnoise = 4\n";
  std::vector<std::string> menu;
  press("e");
  press("c");
  press("k1abc\r");
  // The s and o change the start and the shown copy to the values checked below; p asks for the
  // speed, which the next keys answer.
  press("sop");
  press("33\r");  // any whole wpm
  std::vector<std::string> refusals;
  for (const char* typed : {"50\r", "9\r"}) {  // out of range: refused, with the range
    press("p");
    press(typed);
    // The lambda runs later, inside qso_menu(), and writes to refusals by reference, so that
    // vector must be declared outside the loop and live until the menu returns.
    sim.probe_at(at_ + ms(50), [&] { refusals.push_back(sim.row_text(19)); });
  }
  press("x");
  sim.probe_at(at_ + ms(50), [&] {
    // Rows 14 to 21 become menu[0] to menu[7], so menu[4] below is screen row 18.
    for (int row = 14; row < 22; ++row) menu.push_back(sim.row_text(row));
  });
  press(std::string(1, static_cast<char>(key_escape)));
  qso_menu();
  const std::string text = file_text();
  // Of these, noise = 4 can come from the contest section alone, as the QSO trainer's own noise is
  // left at 3. A speed of 33 also shows that the refused 50 and 9 changed nothing.
  for (const char* line : {"noise = 4", "call = K1ABC", "start = operator", "speed = 33",
                           "show_copy = no", "answers = keyed"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  ASSERT_EQ(menu.size(), 8u);
  EXPECT_NE(menu[0].find("Operator   K1ABC"), std::string::npos) << menu[0];
  EXPECT_NE(menu[1].find("you call CQ, 33 wpm, copied by ear"), std::string::npos) << menu[1];
  EXPECT_NE(menu[4].find("made up by the generator"), std::string::npos) << menu[4];
  // One beep for each of the two refused speeds, and none for the changes that were taken.
  EXPECT_EQ(sim.events_of(platform::SimEventKind::beep).size(), 2u);
  ASSERT_EQ(refusals.size(), 2u);
  for (const std::string& row : refusals) {
    EXPECT_NE(row.find("Not taken: the speed is 10 to 45 wpm (0: the send speed)."),
              std::string::npos)
        << row;
  }
}

// A beginner's station keeps to a gentle fist and band whatever is set,
// and the settings say so beside each one it keeps; at another level the
// settings hold as they are.
TEST_F(QsoSettingsScreenTest, TheSettingsSayWhatTheBeginnersLevelKeeps) {
  std::ofstream(dir.path() / "TRAINERS.INI")
      << "version = 1\n[qso]\nlevel = beginner\nfist = heavy\nnoise = 8\nfading = yes\nqrm = yes\n";
  std::vector<std::string> beginner;
  std::vector<std::string> intermediate;
  // Takes the whole screen, so the checks don't depend on the row in which a setting stands.
  const auto screen = [this] {
    std::vector<std::string> rows;
    for (int row = 0; row < platform::screen_rows; ++row) rows.push_back(sim.row_text(row));
    return rows;
  };
  press("e");
  sim.probe_at(at_ + ms(50), [&] { beginner = screen(); });
  press("l");  // intermediate
  sim.probe_at(at_ + ms(50), [&] { intermediate = screen(); });
  press("x");
  press(std::string(1, static_cast<char>(key_escape)));
  qso_menu();
  // The text must stand within a single row; one broken across two rows isn't found.
  const auto shown = [](const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& row : rows) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  };
  struct Case {
    const char* beginner;
    const char* intermediate;
  };
  // The set values stay on show: noise 8 is still shown as 8, with the 2 that a beginner gets
  // beside it. The shorter texts for the other level would also match the beginner's rows, so the
  // absence of the notes is checked separately at the end.
  const Case cases[] = {
      {"heavy hand (beginner: typical)", "heavy hand"},
      {"8 of 10 (beginner: 2)", "8 of 10"},
      {"yes (beginner: 6 dB at most)", "yes"},
      {"yes (beginner: none)", "yes, a CQ close by now and then"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(shown(beginner, c.beginner)) << c.beginner;
    EXPECT_TRUE(shown(intermediate, c.intermediate)) << c.intermediate;
  }
  EXPECT_FALSE(shown(intermediate, "(intermediate:")) << "nothing kept";
  EXPECT_FALSE(shown(intermediate, "(beginner:"));
}

// Every contact goes into QSO.LOG beside TRAINERS.INI, the menu shows the
// last ones, and the number in the check holds the same contact again,
// with its fist and band, whatever is set now.
TEST_F(QsoSettingsScreenTest, ContactsAreKeptAndOneIsHeldAgainByItsNumber) {
  std::ofstream(dir.path() / "TRAINERS.INI") << "version = 1\n[qso]\ncall = W1AW\n";
  std::string number;
  std::string last_row;
  std::size_t replay_first_signal = 0;
  // The function keys have consecutive codes, so F4 is three after F1.
  const std::uint8_t f4 = key_f1 + 3;
  press("s");
  sim.key_code_at(at_ += testing::seconds(3), f4);
  // The rest of the keys is queued from inside this probe, because the replay needs the number
  // that the check has only now put on the screen.
  sim.probe_at(at_ += testing::seconds(1), [&] {
    const std::string row = sim.row_text(20);
    const std::size_t at = row.find("Contact number ");
    // "Contact number " is 15 characters long, and the six after it are the number. If the text
    // isn't found, number stays empty and the size check after the menu fails.
    if (at != std::string::npos) number = row.substr(at + 15, 6);
    // The check's key, the replay with the number, its end, its check.
    platform::Nanoseconds t = sim.now();
    sim.key_code_at(t += ms(100), ' ');
    // The probes queued here run after the outer one has returned. They may use the test's
    // variables, but not row, at or t.
    sim.probe_at(t += ms(100), [&] { last_row = sim.row_text(17); });
    // Set otherwise since: the replay keys and sounds as the first time.
    sim.probe_at(t += ms(50), [&] {
      // The count of signals so far is the index of the first one the replay will send.
      replay_first_signal = sim.signals().size();
      qso_trainer.settings.qso.fist = Fist::even;
      qso_trainer.settings.qso.noise = 9;
      qso_trainer.settings.qso.qrm = true;
    });
    sim.key_code_at(t += ms(100), 'r');
    for (const char c : number + "\r") sim.key_code_at(t += ms(100), static_cast<std::uint8_t>(c));
    // The replay ends three seconds after its start, like the first contact, so that the two
    // records can be equal.
    sim.key_code_at(t += testing::seconds(3), f4);
    sim.key_code_at(t += testing::seconds(1), ' ');
    sim.key_code_at(t += ms(300), key_escape);
  });
  qso_menu();
  ASSERT_EQ(number.size(), 6u) << "the check shows the contact's number";
  EXPECT_NE(last_row.find("Last       " + number + " "), std::string::npos) << last_row;
  std::ifstream in(dir.path() / "QSO.LOG");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The replay is logged as well, on a line of its own, and under the number of the first contact,
  // as the comparison of the whole records shows.
  ASSERT_EQ(lines.size(), 2u);
  const std::optional<ContactRecord> first = contact_line_read(lines[0]);
  const std::optional<ContactRecord> again = contact_line_read(lines[1]);
  ASSERT_TRUE(first && again) << lines[0] << "\n" << lines[1];
  EXPECT_EQ(std::to_string(first->number), number);
  EXPECT_EQ(*again, *first) << "the same contact, held the same way";
  EXPECT_FALSE(first->station.empty());
  // The station's CQ keyed by the same hand, in the same noise.
  ASSERT_GT(sim.signals().size(), replay_first_signal);
  // With at least one signal before the replay, signals()[0] belongs to the first contact and the
  // next check doesn't compare a signal with itself.
  ASSERT_GT(replay_first_signal, 0u);
  EXPECT_EQ(sim.signals()[replay_first_signal].marks, sim.signals()[0].marks);
  std::vector<int> noise;
  for (const auto& event : sim.events_of(platform::SimEventKind::band_noise)) {
    // One such event is expected for each contact. Their y must agree although the noise was set
    // to 9 between the two.
    if (event.value == 1) noise.push_back(event.y);
  }
  ASSERT_EQ(noise.size(), 2u);
  EXPECT_EQ(noise[0], noise[1]);
}

}  // namespace
}  // namespace beeplo::qso
