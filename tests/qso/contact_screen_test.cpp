// The QSO trainer on the simulated machine: an operator who listens to the
// station's signals (decoding each with the test kit) and answers on the
// hand key, keyed by the test kit's key timelines on CTS, or typed; checked
// on the recorded signals, the key line and the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "machine/hooks.h"
#include "morse/keying.h"
#include "platform/sim/sim_machine.h"
#include "qso/contact_check_screen.h"
#include "qso/contact_run.h"
#include "qso/qso_menu.h"
#include "qso/qso_trainer_state.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "settings/trainer_files.h"
#include "support/cts_keying.h"
#include "support/program_test.h"
#include "support/signal_text.h"
#include "testkit/human_fist.h"
#include "testkit/key_timeline.h"
#include "testkit/morse_decoder.h"

namespace beeplo {
namespace {

using platform::Nanoseconds;
using testing::ms;
using testing::seconds;

constexpr double sidetone_hz = 1193182.0 / 1331;
constexpr std::uint8_t key_f2 = key_f1 + 1;
constexpr std::uint8_t key_f4 = key_f1 + 3;

qso::ContactSetup setup_of(qso::StartMode mode, std::uint64_t seed = 11) {
  qso::ContactSetup s;
  s.operator_call = "W1AW";
  s.stations = {{"DL2XYZ", "Fed. Rep. of Germany", "EU"}, {"G4ABC", "England", "EU"}};
  s.start_mode = mode;
  s.speed_wpm = 24;
  s.time = {6, 12};
  s.seed = seed;
  return s;
}

using testing::text_of;

// The speed a signal is keyed at: its shortest mark is a dot.
double wpm_of(const platform::KeyedSignal& signal) {
  Nanoseconds dot = signal.marks.front().up - signal.marks.front().down;
  for (const platform::SignalMark& m : signal.marks) dot = std::min(dot, m.up - m.down);
  return 1.2e9 / static_cast<double>(dot);
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The text of a row from a column on, without the blanks after it.
std::string row_at(const platform::SimMachine& machine, int row, int column = 4) {
  std::string text = machine.row_text(row).substr(static_cast<std::size_t>(column),
                                                  78 - static_cast<std::size_t>(column));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Keys a text on a machine's hand key by the PARIS rules; when its last
// key-up is.
Nanoseconds key_on(platform::SimMachine& machine, const std::string& text, Nanoseconds at,
                   double wpm = 24) {
  testkit::Keying keying;
  keying.wpm = wpm;
  keying.start = at;
  const testkit::KeyTimeline timeline = testkit::key_text(text, keying);
  return testing::cts_key(machine, platform::ComPort::com1, timeline);
}

// Each time the station has sent something new and been quiet for a
// second, step(signals so far, now) says what the operator does; when it
// returns false, F4 ends the contact. Looks every 100 ms.
using QuietStep = std::function<bool(std::size_t signals, Nanoseconds now)>;
struct QuietLook {
  platform::SimMachine* machine;
  QuietStep step;
  std::size_t seen = 0;
};
void quiet_look(const std::shared_ptr<QuietLook>& look) {
  platform::SimMachine& m = *look->machine;
  const Nanoseconds now = m.now();
  const auto& signals = m.signals();
  if (signals.size() > look->seen && signals.back().end() + seconds(1) <= now) {
    look->seen = signals.size();
    if (!look->step(look->seen, now)) {
      m.key_code_at(now + ms(50), key_f4);
      return;
    }
  }
  m.probe_at(now + ms(100), [look] { quiet_look(look); });
}
void when_quiet(platform::SimMachine& machine, QuietStep step) {
  auto look = std::make_shared<QuietLook>(QuietLook{&machine, std::move(step)});
  machine.probe_at(ms(100), [look] { quiet_look(look); });
}

// The times RTS went down and up from `from` on: the program's keying of
// a typed over.
std::vector<Nanoseconds> rts_edges(const platform::SimMachine& machine, Nanoseconds from) {
  std::vector<Nanoseconds> rts;
  for (const platform::SimEvent& e : machine.events_of(platform::SimEventKind::modem_control)) {
    if (e.time >= from && e.port == 1) {
      const bool down = (e.value & platform::modem_control_rts) != 0;
      if (rts.size() % 2 == (down ? 0u : 1u)) rts.push_back(e.time);
    }
  }
  return rts;
}

// The program's state reset first, then a machine of its own: one case of
// a table on a fresh program.
struct StateReset {
  StateReset() { program_state_reset(); }
};
struct FreshProgram : StateReset {
  FreshProgram() {
    settings = settings_default_values;
    screen_init();
    hooks_install(keyboard_handler);
  }
  ~FreshProgram() { hooks_remove(); }
  FreshProgram(const FreshProgram&) = delete;
  FreshProgram& operator=(const FreshProgram&) = delete;
  platform::SimMachine machine;
};

class ContactScreenTest : public testing::ProgramTest {
 protected:
  ContactScreenTest() {
    settings = settings_default_values;
    settings.send_speed_item = 10;  // 24 wpm
    settings.settings_path = (dir.path() / "BEEPLO.INI").string();
    std::ofstream(dir.path() / "calls.scp") << "DL2XYZ\nG4ABC\nJA1ZZZ\n";
    sim.data_files_set({(dir.path() / "calls.scp").string(), (dir.path() / "cty.dat").string()});
    sim.calendar_seconds_set(1'766'534'400);  // 2025-12-24 00:00 UTC
    screen_init();
    hooks_install(keyboard_handler);
  }
  ~ContactScreenTest() override { hooks_remove(); }

  // Keys a text on the hand key as a person does; when its last key-up is.
  Nanoseconds key(const std::string& text, Nanoseconds at, double wpm = 24,
                  std::uint64_t seed = 1) {
    testkit::Keying keying;
    keying.wpm = wpm;
    keying.start = at;
    keying.element_jitter = keying.gap_jitter = 0.05;
    keying.seed = seed;
    if (fist) keying = testkit::fist_keying(*fist, text, wpm, at, seed);
    keying.table = &signs_table();
    const testkit::KeyTimeline timeline = testkit::key_text(text, keying);
    return testing::cts_key(sim, platform::ComPort::com1, timeline);
  }
  // The table of the keying: the error sign and BK keyed as one sign too.
  static const testkit::MorseTable& signs_table() {
    static const testkit::MorseTable table =
        testkit::MorseTable::international().with("<HH>", "........").with("<BK>", "-...-.-");
    return table;
  }
  // When set, the overs are keyed by this fist.
  std::optional<testkit::Fist> fist;

  // The operator: whenever the station has sent something new and gone
  // quiet for a second, it answers with the next over `answer` gives for
  // what it heard (the texts of the signals since its last over); an empty
  // answer keys nothing. Listens every 100 ms until `until`.
  using Answer = std::function<std::string(const std::vector<std::string>& heard, int index)>;
  void operator_answers(Nanoseconds from, Nanoseconds until, Answer answer, double wpm = 24) {
    answer_ = std::move(answer);
    wpm_ = wpm;
    until_ = until;
    sim.probe_at(from, [this] { listen(); });
  }

  std::string text_at(int row, int column = 4) const { return row_at(sim, row, column); }
  bool shows(const std::string& text) const {
    for (int row = 0; row < platform::screen_rows; ++row) {
      if (has(sim.row_text(row), text)) return true;
    }
    return false;
  }

  // From the first second on, every 200 ms: meanwhile(), and once the
  // check is shown its rows kept in check_rows, then Space and Esc leave it
  // and the menu.
  void leave_at_the_check(std::function<void()> meanwhile = {}) {
    check_look_ = [this, meanwhile = std::move(meanwhile)] {
      if (meanwhile) meanwhile();
      if (shows("C O N T A C T   C H E C K E D")) {
        for (int row = 0; row < platform::screen_rows; ++row) check_rows.push_back(text_at(row));
        sim.key_code_at(sim.now() + ms(100), ' ');
        sim.key_code_at(sim.now() + ms(300), key_escape);
        return;
      }
      sim.probe_at(sim.now() + ms(200), check_look_);
    };
    sim.probe_at(seconds(1), check_look_);
  }
  std::vector<std::string> check_rows;

  testing::TempDir dir;
  std::vector<std::vector<std::string>> heard_;  // what each answer was given
  std::vector<std::string> keyed_;               // the overs keyed
  // How long after it heard the operator begins to key (an answer that
  // types the log first sets it longer).
  Nanoseconds key_delay = ms(300);

 private:
  void listen() {
    const Nanoseconds now = sim.now();
    const auto& signals = sim.signals();
    bool quiet = signals.size() > seen_ && now >= busy_until_;
    for (std::size_t i = seen_; quiet && i < signals.size(); ++i) {
      quiet = signals[i].end() + seconds(1) <= now;
    }
    if (quiet) {
      std::vector<std::string> heard;
      for (std::size_t i = seen_; i < signals.size(); ++i) heard.push_back(text_of(signals[i]));
      seen_ = signals.size();
      heard_.push_back(heard);
      key_delay = ms(300);
      const std::string over = answer_(heard, static_cast<int>(heard_.size()) - 1);
      if (!over.empty()) {
        keyed_.push_back(over);
        busy_until_ = key(over, now + key_delay, wpm_, keyed_.size()) + seconds(2);
      }
    }
    if (now + ms(100) < until_) sim.probe_at(now + ms(100), [this] { listen(); });
  }

  std::function<void()> check_look_;
  Answer answer_;
  double wpm_ = 24;
  Nanoseconds until_ = 0;
  Nanoseconds busy_until_ = 0;
  std::size_t seen_ = 0;
};

// The station calls CQ; the operator answers on the hand key and holds the
// whole contact, typing the log meanwhile; the station answers each over
// and closes when the operator closes; the check finds the log right and
// every part of a contact sent, at the speed keyed.
TEST_F(ContactScreenTest, AWholeContactOnTheHandKeyWhenTheStationCalls) {
  std::ofstream(dir.path() / "TRAINERS.INI")
      << "version = 1\n[qso]\ncall = W1AW\nstart = station\nspeed = 24\nfist = even\n";
  std::string call;
  std::vector<std::string> overs;
  operator_answers(seconds(2), seconds(400), [&](const std::vector<std::string>& heard, int i) {
    overs.push_back(heard.back());
    switch (i) {
      case 0: {
        call = heard[0].substr(heard[0].rfind(" DE ") + 4);
        call = call.substr(0, call.find(' '));
        return call + " DE W1AW W1AW K";
      }
      case 1: {
        // The first over: report, name and location, logged as heard.
        const std::string& over = heard.back();
        const auto after = [&](const std::string& marker) {
          std::size_t at = over.find(marker);
          if (at == std::string::npos) return std::string();
          at += marker.size();
          return over.substr(at, over.find(' ', at) - at);
        };
        std::string report = after("RST IS ");
        if (report.empty()) report = after("RST ");
        if (report.empty()) report = after("UR ");
        std::string name = after("NAME IS ");
        if (name.empty()) name = after("NAME HR ");
        if (name.empty()) name = after("NAME ");
        if (name.empty()) name = after("OP ");
        std::string qth = after("QTH IS ");
        if (qth.empty()) qth = after("QTH HR ");
        if (qth.empty()) qth = after("QTH ");
        Nanoseconds t = sim.now();
        for (const std::string& field : {call, report, name, qth}) {
          for (const char c : field) sim.key_code_at(t += ms(60), static_cast<std::uint8_t>(c));
          sim.key_code_at(t += ms(60), '\t');
        }
        key_delay = t - sim.now() + ms(300);  // keys typed while keying would be lost
        return call + " DE W1AW R TNX FER RPT UR RST 579 579 NAME BOB BOB QTH BOSTON BOSTON HW? " +
               call + " DE W1AW KN";
      }
      case 2:
      case 3:
        return call + " DE W1AW R FB RIG HR IS K3 ES ANT DIPOLE WX CLOUDY " + call + " DE W1AW KN";
      default:
        if (has(heard.back(), "SK")) return std::string("TNX QSO 73 SK E E");
        return call + " DE W1AW R R " + call + " DE W1AW KN";
    }
  });
  sim.key_code_at(ms(100), 's');  // start a contact
  leave_at_the_check();
  qso_menu();
  const auto row_with = [&](const std::string& text) {
    for (const std::string& row : check_rows) {
      if (has(row, text)) return row;
    }
    return std::string("(none with \"" + text + "\")");
  };
  ASSERT_GE(overs.size(), 5u);
  EXPECT_TRUE(overs[0].starts_with("CQ CQ")) << overs[0];
  EXPECT_TRUE(overs[1].starts_with("W1AW DE " + call)) << overs[1];
  EXPECT_TRUE(has(overs[1], "KN")) << overs[1];
  EXPECT_TRUE(has(overs[2], "RIG")) << overs[2];
  EXPECT_TRUE(has(overs.back(), "E E")) << overs.back();
  ASSERT_FALSE(check_rows.empty()) << "the check was shown";
  for (const char* field : {"Call ", "RST ", "Name ", "QTH "}) {
    EXPECT_TRUE(row_with(field).ends_with("right")) << row_with(field);
  }
  EXPECT_TRUE(has(row_with("Log:"), "4 of 4 right"));
  // Keyed at 24 wpm: the receiver's estimates say so.
  const std::string sending = row_with("Your sending: ");
  EXPECT_TRUE(has(sending, " 5 overs, ")) << sending;
  EXPECT_NEAR(std::stod(sending.substr(sending.find(", ") + 2)), 24, 2.5) << sending;
  EXPECT_FALSE(has(row_with("Every part"), "(none")) << row_with("Missing");
  // Every signal at the sidetone's pitch and the set speed.
  for (const platform::KeyedSignal& s : sim.signals()) {
    EXPECT_NEAR(s.frequency_hz, sidetone_hz, 0.01);
    EXPECT_NEAR(wpm_of(s), 24, 0.01);
  }
  EXPECT_EQ(settings.receive_fixed_unit, 0) << "given back as it was";
}

// Keys typed while the operator keys an over go into the log fields at
// once and in order, drawn as they are typed; none is lost, however many.
TEST_F(ContactScreenTest, KeysTypedDuringAKeyedOverArriveAtOnceAndInOrder) {
  std::ofstream(dir.path() / "TRAINERS.INI")
      << "version = 1\n[qso]\ncall = W1AW\nstart = station\nspeed = 24\n";
  const std::string typed = "G4ABC\t599\tBOB\tBOSTON";  // 20 keys, more than the buffer holds
  std::string mid_over;
  std::string after;
  Nanoseconds over_end = 0;
  operator_answers(seconds(2), seconds(60), [&](const std::vector<std::string>&, int i) {
    if (i > 0) return std::string();
    // A long over; the keys typed in its second half, 60 ms apart.
    const Nanoseconds start = sim.now() + key_delay;
    Nanoseconds t = start + seconds(2);
    for (const char c : typed) sim.key_code_at(t += ms(60), static_cast<std::uint8_t>(c));
    sim.probe_at(t + ms(200), [&] { mid_over = text_at(21, 0); });
    over_end = start;
    return std::string("CQ CQ DE W1AW W1AW W1AW PSE K TNX FER CALL QRZ DE W1AW K");
  });
  bool ended = false;
  leave_at_the_check([&] {
    if (!ended && over_end != 0 && sim.now() > over_end + seconds(16)) {
      after = text_at(21, 0);
      sim.key_code_at(sim.now() + ms(100), key_f4);
      ended = true;
    }
  });
  sim.key_code_at(ms(100), 's');
  qso_menu();
  EXPECT_TRUE(has(mid_over, "G4ABC") && has(mid_over, "599") && has(mid_over, "BOB") &&
              has(mid_over, "BOSTON"))
      << "drawn while the over is still keyed: " << mid_over;
  EXPECT_TRUE(has(after, "Call G4ABC") || has(after, "G4ABC")) << after;
}

// A person's fist on the hand key (jitter, weight, word gaps of 4 units, a
// slow first word, an error sign, BK keyed as one sign): each over is read
// whole, and the station answers what was meant.
TEST_F(ContactScreenTest, AHumanFistIsReadWholeAndAnswered) {
  std::ofstream(dir.path() / "TRAINERS.INI")
      << "version = 1\n[qso]\ncall = W1AW\nstart = station\nspeed = 24\n";
  testkit::Fist person;
  person.jitter = 0.1;
  person.weight = 55;
  person.dash_ratio = 3.3;
  person.word_gap_units = 4.2;
  person.drift = 0.1;
  person.first_word = 0.75;
  fist = person;
  std::string call;
  std::vector<std::string> overs;
  std::vector<std::string> understood;
  operator_answers(seconds(2), seconds(400), [&](const std::vector<std::string>& heard, int i) {
    overs.push_back(heard.back());
    understood.push_back(text_at(18) + " " + text_at(19));
    switch (i) {
      case 0:
        call = heard[0].substr(heard[0].rfind(" DE ") + 4);
        call = call.substr(0, call.find(' '));
        return call + " DE W1AW W1AW K";
      case 1:
        return call +
               " DE W1AW R TNX FER CALL UR RST 579 579 NAME PITE <HH> PETE PETE QTH BOSTON " +
               "BOSTON HW? " + call + " DE W1AW <BK>";
      default:
        if (has(heard.back(), "SK")) return std::string("TNX QSO 73 SK E E");
        return std::string("R R TNX 73 SK");
    }
  });
  sim.key_code_at(ms(100), 's');
  leave_at_the_check();
  qso_menu();
  ASSERT_GE(overs.size(), 3u);
  EXPECT_TRUE(overs[1].starts_with("W1AW DE " + call)) << "the call read: " << overs[1];
  EXPECT_FALSE(has(overs[2], "??")) << overs[2];
  EXPECT_FALSE(has(overs[2], "PITE")) << "the error sign took it back: " << overs[2];
  EXPECT_TRUE(has(overs[2], "PETE")) << "the name read: " << overs[2];
  EXPECT_FALSE(overs[2].starts_with("TNX QSO")) << "BK is no SK: " << overs[2];
  ASSERT_GE(understood.size(), 3u);
  EXPECT_TRUE(has(understood[2], "TNX FER CALL")) << understood[2];
  EXPECT_TRUE(has(understood[2], "NAME PETE QTH BOSTON")) << understood[2];
  EXPECT_FALSE(check_rows.empty()) << "the check was shown";
  // The trace keeps each over as the receiver read it live and as it was
  // read whole, one after the other.
  const std::vector<std::string>& notes = sim.trace_notes();
  ASSERT_GE(notes.size(), 4u);
  for (std::size_t i = 0; i + 1 < notes.size(); i += 2) {
    EXPECT_TRUE(notes[i].starts_with("over live ")) << notes[i];
    EXPECT_TRUE(notes[i + 1].starts_with("over read ")) << notes[i + 1];
  }
  EXPECT_TRUE(has(notes[3], "tnx fer call")) << notes[3];
}

// The operator calls CQ; a station (or two at once, at their own pitches)
// answers; the operator picks one and closes at once; the station's last
// over ends the contact.
TEST_F(ContactScreenTest, TheOperatorCallsCqAndAStationAnswers) {
  qso::Contact contact(setup_of(qso::StartMode::operator_calls, 5));
  std::string picked;
  bool closed = false;
  int cqs = 0;
  // The first CQ needs no signal before it: keyed at once, and again while
  // nobody answers.
  Nanoseconds t = key("CQ CQ DE W1AW W1AW K", ms(500));
  std::function<void()> look;
  std::size_t seen = 0;
  look = [&] {
    const auto& signals = sim.signals();
    const Nanoseconds now = sim.now();
    if (picked.empty() && signals.size() > seen) {
      bool quiet = true;
      for (std::size_t i = seen; i < signals.size(); ++i)
        quiet = quiet && signals[i].end() + seconds(1) <= now;
      if (quiet) {
        const std::string heard = text_of(signals[seen]);
        const std::size_t de = heard.find("DE ");
        picked = heard.substr(de == std::string::npos ? 0 : de + 3);
        picked = picked.substr(0, picked.find(' '));
        seen = signals.size();
        t = key(picked + " DE W1AW UR 599 599 NAME BOB QTH BOSTON KN", now + ms(300));
      }
    } else if (!picked.empty() && !closed && signals.size() > seen &&
               signals.back().end() + seconds(1) <= now) {
      // The station's first over: the operator closes at once.
      seen = signals.size();
      closed = true;
      t = key("TNX QSO 73 SK", now + ms(300), 24, 3);
    } else if (picked.empty() && now > t + seconds(6) && cqs < 4) {
      ++cqs;
      t = key("CQ CQ DE W1AW W1AW K", now + ms(300), 24, 10 + cqs);
    }
    if (now < seconds(180)) sim.probe_at(now + ms(100), look);
  };
  sim.probe_at(ms(100), look);
  sim.key_code_at(seconds(190), key_f4);
  const ContactResult result = contact_run(contact, false, true);

  ASSERT_FALSE(picked.empty());
  EXPECT_TRUE(picked == "DL2XYZ" || picked == "G4ABC") << picked;
  EXPECT_TRUE(contact.finished());
  EXPECT_EQ(contact.station().call, picked);
  const auto& signals = sim.signals();
  ASSERT_GE(signals.size(), 2u);
  const std::string last = text_of(signals.back());
  EXPECT_TRUE(has(last, "SK") || has(last, "E E")) << last;
  // Callers at their pitches: the first at the sidetone's, a second off it.
  for (const platform::KeyedSignal& s : signals) {
    const std::string text = text_of(s);
    if (has(text, "G4ABC") && !has(text, "DL2XYZ")) {
      EXPECT_GE(std::abs(s.frequency_hz - sidetone_hz), 150) << text;
    }
  }
  EXPECT_LE(sim.now(), seconds(185)) << "it ended by itself";
  EXPECT_GT(result.timing.unit_estimates_ms.size(), 5u);
}

// What the model answers, the screen sounds: a call keyed one character
// off brings "??" and the call again; QRS brings the last over again,
// slower; a question is answered; a word keyed with one error is still
// understood, and the understood line says so.
TEST(ContactScreenAnswers, TheStationAnswersWhatWasKeyed) {
  struct Case {
    const char* name;
    std::vector<std::string> overs;  // keyed after each of the station's overs
    std::function<void(const std::vector<platform::KeyedSignal>&, const std::string&)> check;
  };
  const Case cases[] = {
      {"a wrong call",
       {"DL2XYX DE W1AW W1AW K"},
       [](const auto& signals, const std::string&) {
         ASSERT_EQ(signals.size(), 2u);
         EXPECT_EQ(text_of(signals[1]), "?? DE DL2XYZ DL2XYZ K");
       }},
      {"QRS",
       {"QRS PSE"},
       [](const auto& signals, const std::string&) {
         ASSERT_EQ(signals.size(), 2u);
         EXPECT_EQ(text_of(signals[1]), text_of(signals[0])) << "the CQ again";
         EXPECT_NEAR(wpm_of(signals[0]), 24, 0.01);
         EXPECT_NEAR(wpm_of(signals[1]), 18, 0.01) << "a quarter slower, on the speed steps";
       }},
      {"QRQ",
       {"DL2XYZ DE W1AW W1AW K", "QRQ"},
       [](const auto& signals, const std::string&) {
         ASSERT_EQ(signals.size(), 3u);
         EXPECT_NE(text_of(signals[2]), text_of(signals[1])) << "no repeat: it goes on";
         EXPECT_NEAR(wpm_of(signals[1]), 24, 0.01);
         EXPECT_NEAR(wpm_of(signals[2]), 30, 0.01) << "a quarter faster, on the speed steps";
       }},
      {"QRZ?",
       {"DL2XYZ DE W1AW W1AW K", "QRZ?"},
       [](const auto& signals, const std::string&) {
         ASSERT_EQ(signals.size(), 3u);
         EXPECT_EQ(text_of(signals[2]), "W1AW DE DL2XYZ DL2XYZ KN");
       }},
      {"a question",
       {"DL2XYZ DE W1AW W1AW K", "DL2XYZ DE W1AW PSE UR RIG? KN"},
       [](const auto& signals, const std::string&) {
         ASSERT_EQ(signals.size(), 3u);
         EXPECT_TRUE(has(text_of(signals[2]), "RIG")) << text_of(signals[2]);
         EXPECT_TRUE(text_of(signals[2]).ends_with("W1AW DE DL2XYZ KN")) << text_of(signals[2]);
       }},
      {"one decoding error",
       {"DL2XYZ DE W1AW W1AW K", "DL2XYZ DE W1AW TNK FER CALL UR RST 599 599 NAME BOB KN"},
       [](const auto& signals, const std::string& understood) {
         ASSERT_EQ(signals.size(), 3u);
         EXPECT_TRUE(has(text_of(signals[2]), "BOB")) << "the name read: " << text_of(signals[2]);
         EXPECT_TRUE(has(understood, "TNX(TNK)")) << understood;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshProgram fresh;
    platform::SimMachine& machine = fresh.machine;
    qso::Contact contact(setup_of(qso::StartMode::station_calls));
    std::size_t seen = 0;
    std::size_t keyed = 0;
    Nanoseconds busy = 0;
    std::string understood;
    std::function<void()> look = [&] {
      const auto& signals = machine.signals();
      const Nanoseconds now = machine.now();
      if (now >= busy && signals.size() > seen && signals.back().end() + seconds(1) <= now) {
        seen = signals.size();
        if (keyed < c.overs.size()) {
          busy = key_on(machine, c.overs[keyed++], now + ms(300)) + seconds(2);
        } else {
          understood = machine.row_text(18) + machine.row_text(19);
          machine.key_code_at(now + ms(100), key_f4);
          return;
        }
      }
      machine.probe_at(now + ms(100), look);
    };
    machine.probe_at(ms(100), look);
    contact_run(contact, false, true);
    c.check(machine.signals(), understood);
  }
}

// Typed overs are keyed by the program on the sidetone and RTS at the
// station's speed and read when they end: an over ends on Enter, with or
// without K; one typed while the last is still keyed follows it a word gap
// later and is read with it as one over. With the copy hidden the upper
// pane shows nothing until F2.
TEST(ContactScreenTyped, OversAreKeyedAtTheStationsSpeedAndReadWhenTheyEnd) {
  struct Case {
    const char* name;
    std::vector<std::string> typed;  // each sent with Enter, the next typed at once
    std::string keyed;               // on RTS, and read so
  };
  const Case cases[] = {
      {"an over", {"dl2xyz de w1aw w1aw k"}, "DL2XYZ DE W1AW W1AW K"},
      {"without K", {"dl2xyz de w1aw w1aw"}, "DL2XYZ DE W1AW W1AW"},
      {"typed while the last is keyed", {"dl2xyz de w1aw", "w1aw k"}, "DL2XYZ DE W1AW W1AW K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshProgram fresh;
    platform::SimMachine& machine = fresh.machine;
    qso::Contact contact(setup_of(qso::StartMode::station_calls));
    std::vector<std::string> pane;
    Nanoseconds typed_at = 0;
    when_quiet(machine, [&](std::size_t signals, Nanoseconds now) {
      if (signals > 1) return false;
      pane.push_back(row_at(machine, 6));  // hidden
      machine.key_code_at(now + ms(50), key_f2);
      machine.probe_at(now + ms(150), [&] { pane.push_back(row_at(machine, 6)); });
      Nanoseconds t = typed_at = now + ms(200);
      for (const std::string& over : c.typed) {
        machine.type_text_at(t, over, ms(40));
        t += ms(40) * static_cast<Nanoseconds>(over.size() + 1);
        machine.key_code_at(t, key_enter);
        t += ms(40);
      }
      return true;
    });
    contact_run(contact, true, false);

    ASSERT_EQ(pane.size(), 2u);
    EXPECT_EQ(pane[0], "");
    EXPECT_TRUE(pane[1].starts_with("CQ CQ")) << pane[1];
    // The over as keyed on RTS: the PARIS keying at the station's 24 wpm.
    const std::vector<Nanoseconds> rts = rts_edges(machine, typed_at);
    const auto marks = keyed_marks(c.keyed, 50'000'000);
    ASSERT_EQ(rts.size(), 2 * marks.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
      EXPECT_EQ(rts[2 * i] - rts[0], marks[i].down) << i;
      EXPECT_EQ(rts[2 * i + 1] - rts[0], marks[i].up) << i;
    }
    ASSERT_EQ(contact.readings().size(), 1u) << "one over";
    EXPECT_EQ(contact.readings()[0].understood_text(), c.keyed);
    ASSERT_EQ(machine.signals().size(), 2u);
    EXPECT_GT(machine.signals()[1].start, rts.back()) << "the answer after the over";
    EXPECT_TRUE(text_of(machine.signals()[1]).starts_with("W1AW DE DL2XYZ")) << "the first over";
  }
}

// The log line: Tab goes from the over to the log and from field to field,
// the field with the focus has its label in inverse, the report takes
// digits and cut numbers only; a long "understood:" line keeps its head.
TEST_F(ContactScreenTest, TheLogFieldsTakeTheFocusInTurnAndTheUnderstoodLineKeepsItsHead) {
  qso::Contact contact(setup_of(qso::StartMode::station_calls));
  const std::string over =
      "dl2xyz de w1aw w1aw r tnx fer call ur rst 599 599 name bob bob qth boston boston "
      "rig ic7300 pwr 100w ant dipole wx sunny temp 5c hw? dl2xyz de w1aw kn";
  // Which label is in inverse after each key (the over's, "You type", is
  // row 14; the log's are row 22).
  const auto focused = [this] {
    std::string labels;
    for (const auto& [row, column, label] :
         {std::tuple{14, 5, "Y"}, {22, 10, "C"}, {22, 28, "R"}, {22, 38, "N"}, {22, 56, "Q"}}) {
      if (sim.cell(row - 1, column - 1).attribute == attribute_inverse) labels += label;
    }
    return labels;
  };
  std::vector<std::string> focus;
  std::vector<std::string> understood;
  when_quiet(sim, [&](std::size_t signals, Nanoseconds now) {
    if (signals > 1) {
      understood = {text_at(18), text_at(19)};
      return false;
    }
    Nanoseconds t = now;
    sim.probe_at(t += ms(10), [&] { focus.push_back(focused()); });
    for (const char* keys : {"\t", "dl2xyz\t", "5x9n\t", "\t", "\t"}) {
      sim.type_text_at(t += ms(20), keys, ms(20));
      t += ms(20) * static_cast<Nanoseconds>(std::string(keys).size());
      sim.probe_at(t += ms(10), [&] { focus.push_back(focused()); });
    }
    sim.type_text_at(t += ms(20), over, ms(5));
    sim.key_code_at(t + ms(5) * static_cast<Nanoseconds>(over.size() + 1), key_enter);
    return true;
  });
  const ContactResult result = contact_run(contact, true, true);
  EXPECT_EQ(focus, (std::vector<std::string>{"Y", "C", "R", "N", "Q", "Y"}));
  EXPECT_EQ(result.log.call, "DL2XYZ");
  EXPECT_EQ(result.log.report, "59N") << "a letter other than N or T is refused";
  ASSERT_EQ(understood.size(), 2u);
  EXPECT_TRUE(understood[0].starts_with("understood: DL2XYZ DE W1AW W1AW R TNX")) << understood[0];
  EXPECT_FALSE(understood[1].empty()) << "wrapped onto the second row";
}

// An over keyed without K ends only after the longer pause (six word gaps
// after a call), one with K after two; a hesitation of three word gaps in
// the middle does not split it. (A typed one ends on Enter, with or
// without K: ContactScreenTyped.)
TEST(ContactScreenKeyed, AnOverWithoutKEndsAfterTheLongerPause) {
  struct Case {
    const char* name;
    std::vector<std::string> parts;  // keyed three word gaps apart
    double least_gaps;               // the reply after at least so many word gaps
    double most_gaps;                // and at most so many (with the station's delay)
    std::string read;
  };
  // At 24 wpm a word gap is 7 x 50 ms; the station's delay is 0.4 to 1.2 s.
  const Case cases[] = {
      {"with K", {"DL2XYZ DE W1AW W1AW K"}, 2, 2 + 1200.0 / 350 + 1, "DL2XYZ DE W1AW W1AW K"},
      {"without K",
       {"DL2XYZ DE W1AW W1AW"},
       6 + 400.0 / 350,
       6 + 1200.0 / 350 + 1,
       "DL2XYZ DE W1AW W1AW"},
      {"a hesitation",
       {"DL2XYZ DE", "W1AW W1AW K"},
       2,
       2 + 1200.0 / 350 + 1,
       "DL2XYZ DE W1AW W1AW K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshProgram fresh;
    platform::SimMachine& machine = fresh.machine;
    qso::Contact contact(setup_of(qso::StartMode::station_calls));
    Nanoseconds keyed_end = 0;
    bool keyed = false;
    std::function<void()> look = [&] {
      const auto& signals = machine.signals();
      const Nanoseconds now = machine.now();
      if (!keyed && signals.size() == 1 && signals[0].end() + seconds(1) <= now) {
        keyed = true;
        Nanoseconds at = now + ms(300);
        for (const std::string& part : c.parts) {
          keyed_end = key_on(machine, part, at);
          at = keyed_end + 3 * ms(350);
        }
      } else if (keyed && signals.size() >= 2 && signals.back().end() + ms(500) <= now) {
        machine.key_code_at(now + ms(50), key_f4);
        return;
      }
      machine.probe_at(now + ms(100), look);
    };
    machine.probe_at(ms(100), look);
    contact_run(contact, false, true);
    ASSERT_GE(machine.signals().size(), 2u);
    // The answer (after any taken back).
    const double gaps = static_cast<double>(machine.signals().back().start - keyed_end) / ms(350);
    EXPECT_GE(gaps, c.least_gaps);
    EXPECT_LE(gaps, c.most_gaps);
    ASSERT_EQ(contact.readings().size(), 1u) << "one over";
    EXPECT_EQ(contact.readings()[0].understood_text(), c.read);
  }
}

// Break-in: keying "QRS QRS" while the station sends its long first over
// stops it within a word, and the keyed words are answered (the over
// again, slower). Without break-in the station sends on.
TEST_F(ContactScreenTest, KeyingWhileTheStationSendsStopsItWithinAWord) {
  for (const bool break_in : {true, false}) {
    SCOPED_TRACE(break_in ? "break-in" : "no break-in");
    FreshProgram fresh;
    platform::SimMachine& machine = fresh.machine;
    qso_trainer.settings.qso.break_in = break_in;
    qso::Contact contact(setup_of(qso::StartMode::station_calls));
    Nanoseconds broke_at = 0;
    std::size_t stage = 0;
    std::function<void()> look = [&] {
      const auto& signals = machine.signals();
      const Nanoseconds now = machine.now();
      if (stage == 0 && signals.size() == 1 && signals[0].end() + seconds(1) <= now) {
        stage = 1;
        key_on(machine, "DL2XYZ DE W1AW W1AW K", now + ms(300));
      } else if (stage == 1 && signals.size() == 2 && now >= signals[1].start + seconds(3)) {
        // Three seconds into the station's first over: QRS QRS.
        stage = 2;
        broke_at = now;
        key_on(machine, "QRS QRS", now);
      } else if (stage == 2 && ((signals.size() >= 3 && now > signals.back().end() + seconds(1)) ||
                                now > broke_at + seconds(120))) {
        machine.key_code_at(now + ms(50), key_f4);
        return;
      }
      machine.probe_at(now + ms(20), look);
    };
    machine.probe_at(ms(100), look);
    contact_run(contact, false, true);
    const auto silenced = machine.events_of(platform::SimEventKind::signals_silenced);
    ASSERT_FALSE(silenced.empty());
    ASSERT_GE(contact.readings().size(), 2u);
    EXPECT_EQ(contact.readings()[1].understood_text(), "QRS QRS");
    const auto& signals = machine.signals();
    ASSERT_GE(signals.size(), 3u);
    if (break_in) {
      // Stopped within a word of the station's speed (7 units of 50 ms).
      EXPECT_GE(silenced.front().time, broke_at);
      EXPECT_LE(silenced.front().time, broke_at + 7 * ms(50));
      EXPECT_LT(silenced.front().time, signals[1].end()) << "before its over ended";
      EXPECT_EQ(text_of(signals[2]), text_of(signals[1])) << "the over again";
      EXPECT_LT(wpm_of(signals[2]), 24) << "slower";
    } else {
      EXPECT_GE(silenced.front().time, signals[1].end()) << "it sent on";
    }
  }
}

// The band of the contest trainer's levels: its noise while the contact
// lasts, the station's path fading, now and then a CQ close by, off the
// station's pitch and weaker; none of them when set off.
TEST_F(ContactScreenTest, TheBandHasNoiseFadingAndQrmAsSet) {
  trainer_callbook_load();  // the QRM's calls
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    const std::size_t before = sim.signals().size();
    const std::size_t noise_before = sim.events_of(platform::SimEventKind::band_noise).size();
    qso::ContactSetup setup = setup_of(qso::StartMode::station_calls);
    setup.band = {on ? 5 : 0, on, 15, on};
    qso::Contact contact(setup);
    sim.key_code_at(sim.now() + seconds(60), key_f4);
    contact_run(contact, true, true);
    const auto noise = sim.events_of(platform::SimEventKind::band_noise);
    if (on) {
      ASSERT_EQ(noise.size(), noise_before + 2);
      EXPECT_EQ(noise[noise_before].value, 1);
      EXPECT_EQ(noise[noise_before].y, -1800) << "-33 dB + 3 dB a step";
      EXPECT_EQ(noise.back().value, 0) << "off at the end";
    } else {
      EXPECT_TRUE(noise.size() == noise_before || noise.back().value == 0);
    }
    int qrm = 0;
    for (std::size_t i = before; i < sim.signals().size(); ++i) {
      const platform::KeyedSignal& s = sim.signals()[i];
      const std::string text = text_of(s);
      if (text.starts_with("CQ CQ DE ") && !has(text, "DL2XYZ")) {
        ++qrm;
        EXPECT_GE(std::abs(s.frequency_hz - sidetone_hz), 250) << text;
        EXPECT_LT(s.level_db, 0) << text;
      } else {
        EXPECT_EQ(s.fading.depth_db > 0, on) << text;
      }
    }
    EXPECT_EQ(qrm > 0, on) << "in a minute: " << qrm;
  }
}

// The operator goes on keying before the station's answer has begun: the
// answer is taken back and the two parts read as one over.
TEST_F(ContactScreenTest, AnOverTheOperatorGoesOnWithIsReadWhole) {
  qso::Contact contact(setup_of(qso::StartMode::station_calls));
  when_quiet(sim, [&](std::size_t signals, Nanoseconds now) {
    if (signals > 1) return false;
    // The station's call keyed slowly, a pause that ends the over (about
    // 1.1 s at 24 wpm), then the rest at the station's speed before the
    // answer comes.
    const Nanoseconds call_end = key("DL2XYZ", now + ms(300), 14);
    key("DE W1AW W1AW K", call_end + ms(1200), 24, 2);
    return true;
  });
  const ContactResult result = contact_run(contact, false, true);
  ASSERT_EQ(contact.readings().size(), 1u);
  EXPECT_EQ(contact.readings()[0].understood_text(), "DL2XYZ DE W1AW W1AW K");
  EXPECT_EQ(sim.events_of(platform::SimEventKind::signals_silenced).size(), 2u)
      << "the answer taken back, and everything at the end";
  EXPECT_EQ(contact.phase(), qso::Phase::finished) << "ended with F4";
  // The two parts were read whole as one over, the long gap between them
  // a word's: one over in the sending report, one reading in the trace.
  ASSERT_EQ(result.keyed.size(), 1u);
  EXPECT_EQ(result.keyed[0].reading.text, "dl2xyz de w1aw w1aw k");
  EXPECT_EQ(result.keyed[0].marks.size(), 24u + 33u);
  ASSERT_FALSE(sim.trace_notes().empty());
  EXPECT_EQ(sim.trace_notes().back(), "over read dl2xyz de w1aw w1aw k");
}

}  // namespace
}  // namespace beeplo
