#include "trainer/send_practice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "interrupt/interrupt_state.h"
#include "machine/hooks.h"
#include "machine/loop_timing.h"
#include "morse/morse_state.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "support/program_test.h"
#include "trainer/trainer_state.h"

namespace beeplo {
namespace {

using platform::Nanoseconds;
using platform::SimEventKind;
using testing::ms;
using testing::seconds;

constexpr const char* normal_header =
    " F1 = Pause     F3 = Begin     F4 = +Page    F5 = -Page      Esc = Back to Menu ";
constexpr const char* pause_header =
    " * * PAUSE * *                F2 = Restart                   Esc = Back to Menu ";
constexpr const char* end_header =
    " * *   E N D  * *                                        Any Key = Back to Menu ";
const std::string key_line =
    std::string(" F6 = Wpm") + std::string(30, ' ') + std::string(24, ' ') + "F7 = Extra Space ";

std::uint8_t f_key(int n) { return static_cast<std::uint8_t>(key_f1 + n - 1); }

// The send practice as the trainer menu runs it: a fresh machine with the
// screen and the hooks taken over, the text in text_buffer.
class Practice {
 public:
  explicit Practice(const std::string& text = "") {
    program_state_reset();
    settings = settings_default_values;
    screen_init();
    hooks_install(keyboard_handler);
    if (!text.empty()) fill(text);
  }
  ~Practice() { hooks_remove(); }
  Practice(const Practice&) = delete;
  Practice& operator=(const Practice&) = delete;

  platform::SimMachine sim;

  static void fill(const std::string& text) {
    std::memcpy(trainer.text_buffer.data(), text.data(), text.size());
    trainer.text_buffer[text.size()] = 0;
  }
  static std::string buffer_text() {
    return reinterpret_cast<const char*>(trainer.text_buffer.data());
  }

  static Nanoseconds unit() {
    return std::llround(static_cast<double>(settings.send_unit_factor) * settings.loop_speed *
                        loop_step_ns(LoopStep::countdown));
  }
  // `units` Morse units after the practice began (at time 0).
  static Nanoseconds at_unit(double units) {
    return std::llround(units * static_cast<double>(unit()));
  }

  // Runs the practice; a key at `end_key` (if not 0) ends the end line.
  void run(Nanoseconds end_key = 0) {
    if (end_key != 0) sim.type_at(end_key, ' ');
    send_practice();
  }

  // The tone as keyed, from the speaker events: '.' and '-' for elements of
  // 1 and 3 units, and the silence between two elements in units where it
  // is more than 1 (" 3 " between characters, " 9 " between words at extra
  // space 0). Anything not in whole units shows in ns.
  std::string keyed() const {
    const Nanoseconds u = unit();
    std::string out;
    Nanoseconds on = -1;
    Nanoseconds off = -1;
    for (const platform::SimEvent& e : sim.events_of(SimEventKind::speaker)) {
      if (e.value == 1) {
        if (off >= 0) {
          const Nanoseconds gap = e.time - off;
          if (gap % u != 0) {
            out += " (" + std::to_string(gap) + " ns) ";
          } else if (gap / u > 1) {
            out += " " + std::to_string(gap / u) + " ";
          }
        }
        on = e.time;
      } else if (on >= 0) {
        const Nanoseconds length = e.time - on;
        out += length == u ? "." : length == 3 * u ? "-" : "(" + std::to_string(length) + " ns)";
        off = e.time;
        on = -1;
      }
    }
    return out;
  }
  std::vector<platform::SimEvent> tone_ons() const {
    std::vector<platform::SimEvent> ons;
    for (const platform::SimEvent& e : sim.events_of(SimEventKind::speaker)) {
      if (e.value == 1) ons.push_back(e);
    }
    return ons;
  }
  int elements() const { return static_cast<int>(tone_ons().size()); }
  std::string row(int r) const {
    std::string text = sim.row_text(r);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // The echo pane's rows (screen rows 1 to 12) up to the last that holds
  // something.
  std::vector<std::string> echo() const {
    std::vector<std::string> rows;
    for (int r = 1; r <= 12; ++r) rows.push_back(row(r));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
};

TEST(SendPractice, AnEmptyBufferShowsTheBoxAndSendsNothing) {
  Practice p;
  std::vector<std::string> seen;
  p.sim.probe_at(ms(100), [&] {
    seen = {p.sim.row_text(7).substr(29, 20), p.sim.row_text(9).substr(29, 13)};
    EXPECT_EQ(p.sim.cell(5, 19).attribute, 0x70) << "the box's frame";
    EXPECT_EQ(interrupts.edit_capture, 0) << "no edit pane";
  });
  p.run(ms(200));
  EXPECT_EQ(seen, (std::vector<std::string>{"* * BUFFER EMPTY * *", "      < KEY >"}));
  EXPECT_EQ(p.sim.now(), ms(200));
  EXPECT_EQ(p.elements(), 0);
  EXPECT_EQ(p.row(7).substr(29, 20), "* * BUFFER EMPTY * *") << "the box is left for the menu";
}

TEST(SendPractice, SendsTheTextUnderTheNormalHeaderAndEndsOnTheEndLine) {
  Practice p("ABC");
  const Nanoseconds end = Practice::at_unit(8 + 3 + 12 + 3 + 14 + 3);
  std::vector<std::string> during;
  std::vector<std::string> after;
  p.sim.probe_at(Practice::at_unit(1), [&] {
    during = {p.sim.row_text(0), p.sim.row_text(13), p.row(1), p.row(14)};
    EXPECT_EQ(p.sim.cell(1, 0).character, 0xDC) << "the echo's cursor mark";
    EXPECT_EQ(p.sim.cell(14, 0).attribute, 0x70) << "the edit pane's cursor";
    for (int column = 0; column < 80; ++column) {
      EXPECT_EQ(p.sim.cell(0, column).attribute, 0x70);
      EXPECT_EQ(p.sim.cell(13, column).attribute, 0x70);
    }
    EXPECT_EQ(interrupts.edit_capture, 1);
  });
  p.sim.probe_at(end + ms(1), [&] { after = {p.sim.row_text(0), p.row(1)}; });
  p.run(end + ms(10));
  EXPECT_EQ(during, (std::vector<std::string>{normal_header, key_line, "\xDC", ""}));
  EXPECT_EQ(after, (std::vector<std::string>{end_header, "abc   *\xDC"}));
  EXPECT_EQ(p.keyed(), ".- 3 -... 3 -.-.");
  const auto divisors = p.sim.events_of(SimEventKind::tone_divisor);
  ASSERT_FALSE(divisors.empty());
  EXPECT_EQ(divisors.back().value, 1331);
  EXPECT_EQ(Practice::buffer_text(), "abc") << "left in the echoed form";
  EXPECT_EQ(interrupts.edit_capture, 0) << "the edit pane is closed again";
  EXPECT_EQ(p.sim.now(), end + ms(10));
}

TEST(SendPractice, TheTextIsFilteredFoldedAndChangedAsItIsSent) {
  struct Case {
    const char* what;
    std::string text;
    std::string keyed;
    std::vector<std::string> echo;
    std::string left;  // the buffer afterwards
  };
  const Case cases[] = {
      {"capitals are keyed as they are and left in lower case",
       "A B C",
       ".- 9 -... 9 -.-.",
       {"a b c   *\xDC"},
       "a b c"},
      {"lower case is keyed like upper case",
       "a b c",
       ".- 9 -... 9 -.-.",
       {"a b c   *\xDC"},
       "a b c"},
      {"CR LF CR LF between two words is one word gap and one line break",
       "E\r\n\r\nE",
       ". 9 .",
       {"e", "e   *\xDC"},
       "e\r \r e"},
      {"an LF alone becomes a blank in the text and the echo",
       "E\nE",
       ". 9 .",
       {"e e   *\xDC"},
       "e e"},
      {"blank TAB blank is two word gaps: the TAB clears the run",
       "E \t E",
       ". 15 .",
       {"e  e   *\xDC"},
       "e \t e"},
      {"'!', '#' and 0xE4 are skipped without delay or echo",
       "E!#\xE4"
       "E",
       ". 3 .",
       {"ee   *\xDC"},
       "e!#\xE4"
       "e"},
      {"a run of blanks is one word gap", "E    E", ". 9 .", {"e e   *\xDC"}, "e    e"},
      {"'{' is sent folded as '[', which keys only its gap, and echoed as '{'",
       "E{E",
       ". 5 .",
       {"e{e   *\xDC"},
       "e{e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Practice p(c.text);
    std::vector<std::string> echo;
    p.sim.probe_at(seconds(10), [&] { echo = p.echo(); });
    p.run(seconds(11));
    EXPECT_EQ(p.keyed(), c.keyed);
    EXPECT_EQ(echo, c.echo);
    EXPECT_EQ(Practice::buffer_text(), c.left);
  }
}

TEST(SendPractice, ATextOfSkippedCharactersShowsTheEndLineAtOnce) {
  Practice p("!#$%\t\x01\xE4\xFF");
  std::string header;
  p.sim.probe_at(ms(1), [&] { header = p.sim.row_text(0); });
  p.run(ms(5));
  EXPECT_EQ(header, end_header);
  EXPECT_EQ(p.elements(), 0);
  EXPECT_EQ(p.echo(), (std::vector<std::string>{"   *\xDC"}));
}

// An 'E' is 4 units (1 on, 3 off): character i is sent in units 4i to 4i + 4,
// and the send position is i + 1 when the sender returns.
TEST(SendPractice, F4AndF5JumpByFiveHundredWithinTheirLimits) {
  struct Case {
    const char* what;
    int key;
    int during;  // the character being sent
    int length;  // of a text of 'E's
    int sent;    // characters keyed in all
    bool jump;
  };
  const Case cases[] = {
      {"F4 at send position 3499 jumps to 3999, where the text has ended", 4, 3498, 3987, 3499,
       true},
      {"F4 at 3500 does nothing", 4, 3499, 3987, 3987, false},
      {"F5 at 500 does nothing", 5, 499, 600, 600, false},
      {"F5 at 501 jumps back to 1", 5, 500, 600, 1100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Practice p(std::string(static_cast<std::size_t>(c.length), 'E'));
    p.sim.key_code_at(Practice::at_unit(4 * c.during + 1.5), f_key(c.key));
    std::string last_row;
    const Nanoseconds end = Practice::at_unit(4 * c.sent);
    p.sim.probe_at(end + ms(1), [&] {
      for (int r = 12; r >= 1 && last_row.empty(); --r) last_row = p.row(r);
    });
    p.run(end + ms(2));
    EXPECT_EQ(p.elements(), c.sent);
    EXPECT_EQ(p.sim.now(), end + ms(2));
    const std::string left = Practice::buffer_text();
    EXPECT_EQ(std::count(left.begin(), left.end(), 'e'), std::min(c.sent, c.length))
        << "what was sent is left in lower case, the rest as it was";
    // F4's jump ends the text at once; F5's marker has scrolled by.
    const std::string tail = c.jump && c.key == 4 ? "e   *   *\xDC" : "eee   *\xDC";
    ASSERT_GE(last_row.size(), tail.size());
    EXPECT_EQ(last_row.substr(last_row.size() - tail.size()), tail);
  }
}

TEST(SendPractice, F4PastTheTextsEndSendsWhatAnEarlierTextLeftThere) {
  Practice p(std::string(1000, 'T'));
  Practice::fill("EE");
  p.sim.key_code_at(Practice::at_unit(1.5), f_key(4));
  p.run(seconds(600));
  // E, then from 501 the T's of the earlier text up to its NUL at 1000.
  EXPECT_EQ(p.elements(), 1 + 499);
  EXPECT_EQ(trainer.text_buffer[1], 'E') << "the second E was jumped over";
  EXPECT_EQ(trainer.text_buffer[500], 'T');
  EXPECT_EQ(trainer.text_buffer[501], 't');
  EXPECT_EQ(trainer.text_buffer[999], 't');
  EXPECT_EQ(trainer.text_buffer[1000], 0);
}

TEST(SendPractice, F3StartsAgainFromTheFirstCharacterAfterTheMarker) {
  Practice p("ABC");
  p.sim.key_code_at(Practice::at_unit(10), f_key(3));  // during B (units 8 to 23)
  std::vector<std::string> echo;
  p.sim.probe_at(seconds(5), [&] { echo = p.echo(); });
  p.run(seconds(6));
  EXPECT_EQ(p.keyed(), ".- 3 -... 3 .- 3 -... 3 -.-.");
  EXPECT_EQ(echo, (std::vector<std::string>{"ab   *abc   *\xDC"}));
}

TEST(SendPractice, F1PausesUntilF2AndKeysTypedMeanwhileGoToTheEditPane) {
  Practice p("EEE");
  p.sim.key_code_at(Practice::at_unit(1), f_key(1));  // during the first E
  std::vector<std::string> paused;
  p.sim.probe_at(ms(500), [&] { paused = {p.sim.row_text(0), p.row(1)}; });
  p.sim.key_code_at(ms(600), f_key(1));  // nothing more
  p.sim.type_text_at(ms(700), "hi", ms(50));
  p.sim.key_code_at(ms(900), f_key(8));  // nothing either
  p.sim.key_code_at(seconds(1), f_key(2));
  std::string header_after;
  p.sim.probe_at(seconds(1) + ms(1), [&] { header_after = p.sim.row_text(0); });
  // The pad holds text: the copy check's window follows the end line.
  std::string pad;
  std::vector<std::string> echo;
  p.sim.probe_at(seconds(5) - 1, [&] {
    pad = p.row(14);
    echo = p.echo();
  });
  p.sim.key_code_at(seconds(5) + ms(100), key_escape);
  p.run(seconds(5));
  EXPECT_EQ(paused, (std::vector<std::string>{pause_header, "e\xDC"}));
  EXPECT_EQ(header_after, normal_header);
  EXPECT_EQ(pad, "hi") << "typed during the pause";
  const auto ons = p.tone_ons();
  ASSERT_EQ(ons.size(), 3u);
  EXPECT_EQ(ons[0].time, 0);
  EXPECT_GE(ons[1].time, seconds(1)) << "the second E after F2";
  EXPECT_LT(ons[1].time, seconds(1) + ms(100)) << "at once after F2";
  EXPECT_EQ(echo, (std::vector<std::string>{"eee   *\xDC"})) << "no marker for the pause";
}

TEST(SendPractice, EscapeLeavesAfterTheCharacterWhileSendingAndAtOnceInThePause) {
  for (const bool in_pause : {false, true}) {
    SCOPED_TRACE(in_pause ? "in the pause" : "while sending");
    Practice p("EEEEEEEE");
    if (in_pause) p.sim.key_code_at(Practice::at_unit(1), f_key(1));
    const Nanoseconds escape = in_pause ? ms(500) : Practice::at_unit(5);  // in the second E
    p.sim.key_code_at(escape, key_escape);
    p.run();
    if (in_pause) {
      EXPECT_LT(p.sim.now(), escape + ms(60)) << "at the next poll";
    } else {
      EXPECT_EQ(p.sim.now(), Practice::at_unit(8)) << "after the character";
    }
    EXPECT_EQ(p.row(1), in_pause ? "e\xDC" : "ee\xDC") << "no marker, no end line";
    EXPECT_EQ(p.sim.row_text(0), normal_header);
    EXPECT_EQ(interrupts.edit_capture, 0);
  }
}

TEST(SendPractice, F6AndF7OpenTheirDialogsOverTheRunningScreen) {
  struct Case {
    const char* what;
    int key;
    std::vector<std::uint8_t> keys;  // in the dialog
    std::uint16_t send_speed_item;
    std::uint8_t extra_space;
    std::string dialog;  // row 4, columns 16 to 27
  };
  const Case cases[] = {
      {"Escape in the F6 dialog keeps the speed", 6, {key_escape}, 11, 0, "\xBA  6 wpm \xBA  "},
      {"F6, Down, Enter: one step faster from the next character on",
       6,
       {key_down, key_enter},
       12,
       0,
       "\xBA  6 wpm \xBA  "},
      {"F7, 3: three more units in every character gap", 7, {'3'}, 11, 3, "\xBA 0 extra sp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Practice p("EEE");
    const Nanoseconds old_unit = Practice::unit();
    p.sim.key_code_at(Practice::at_unit(1), f_key(c.key));  // during the first E
    std::string dialog;
    p.sim.probe_at(ms(500), [&] { dialog = p.sim.row_text(4).substr(16, 12); });
    Nanoseconds at = ms(600);
    for (const std::uint8_t k : c.keys) {
      p.sim.key_code_at(at, k);
      at += ms(100);
    }
    std::vector<std::string> restored;
    p.sim.probe_at(at - ms(99), [&] { restored = {p.sim.row_text(0), p.sim.row_text(13)}; });
    // The dialog's keys reach the pad too ('3' is typed there): the copy
    // check's window follows the end line.
    std::vector<std::string> echo;
    p.sim.probe_at(seconds(10) - 1, [&] { echo = p.echo(); });
    p.sim.key_code_at(seconds(10) + ms(100), key_escape);
    p.run(seconds(10));
    EXPECT_EQ(dialog, c.dialog);
    EXPECT_EQ(restored, (std::vector<std::string>{normal_header, key_line}));
    EXPECT_EQ(echo, (std::vector<std::string>{"e   *ee   *\xDC"}));
    EXPECT_EQ(settings.send_speed_item, c.send_speed_item);
    EXPECT_EQ(morse.extra_space, c.extra_space);
    const Nanoseconds new_unit = Practice::unit();
    if (c.send_speed_item == 12) {
      EXPECT_LT(new_unit, old_unit);
    }
    // The first E at the old unit, the two after the dialog at the new one.
    const auto events = p.sim.events_of(SimEventKind::speaker);
    ASSERT_EQ(events.size(), 7u) << "tone_set's tone off and three elements";
    EXPECT_EQ(events[2].time - events[1].time, old_unit);
    EXPECT_GE(events[3].time, at - ms(100)) << "after the dialog";
    EXPECT_EQ(events[4].time - events[3].time, new_unit);
    EXPECT_EQ(events[5].time - events[4].time, (3 + c.extra_space) * new_unit);
    EXPECT_EQ(events[6].time - events[5].time, new_unit);
  }
}

TEST(SendPractice, TypingDuringSendingFillsTheEditPaneAndLeavesTheKeyingAlone) {
  Practice p("PARIS PARIS");
  p.sim.type_text_at(ms(20), "cq de\rtest x", ms(50));
  // The end line's key is typed into the pad too; the copy check's window
  // follows it, and Escape leaves that.
  std::vector<std::string> pad;
  std::uint8_t cursor = 0;
  p.sim.type_at(seconds(20), ' ');
  p.sim.probe_at(seconds(20), [&] {  // with the key, before the program takes it
    pad = {p.row(14), p.row(15)};
    cursor = p.sim.cell(15, 7).attribute;
  });
  p.sim.key_code_at(seconds(20) + ms(100), key_escape);
  p.run();
  EXPECT_EQ(p.keyed(), ".--. 3 .- 3 .-. 3 .. 3 ... 9 .--. 3 .- 3 .-. 3 .. 3 ...");
  EXPECT_EQ(pad, (std::vector<std::string>{"cq de", "test x"}));
  EXPECT_EQ(cursor, 0x70) << "the edit pane's cursor after the blank of the end line's key";
}

// The sound device lost in the middle of a text: the sending goes on as
// it would have, element for element at the same times, on the speaker
// and RTS alike (the machine's sound falls silent; nothing waits for it).
TEST(SendPracticeSound, TheSoundDeviceLostWhileSendingChangesNoTiming) {
  const auto keyed_events = [](bool lost) {
    Practice p("PARIS PARIS");
    if (lost) {
      p.sim.probe_at(seconds(1.5),
                     [&] { p.sim.sound_output_set(platform::SoundOutput::unavailable); });
    }
    p.run(seconds(30));
    std::vector<platform::SimEvent> events = p.sim.events_of(SimEventKind::speaker);
    for (const auto& e : p.sim.events_of(SimEventKind::modem_control)) events.push_back(e);
    EXPECT_EQ(p.keyed(), ".--. 3 .- 3 .-. 3 .. 3 ... 9 .--. 3 .- 3 .-. 3 .. 3 ...");
    return events;
  };
  const std::vector<platform::SimEvent> heard = keyed_events(false);
  const std::vector<platform::SimEvent> lost = keyed_events(true);
  EXPECT_EQ(lost, heard);
}

// A wake-up that comes late inside a text: at a mark's start the mark
// moves whole and the space after it takes the delay back; at a mark's end
// the mark is longer and the space shorter. Either way every later edge is
// where it would have been, and the lateness is told to the machine. A
// delay longer than the space moves the next edge by what is left of it,
// and no more.
TEST(SendPracticeSchedule, ALateWakeUpInsideATextMovesOneSpaceOnly) {
  const auto edges_of = [](const Practice& p) {
    std::vector<Nanoseconds> edges;
    bool on = false;
    for (const platform::SimEvent& e : p.sim.events_of(SimEventKind::speaker)) {
      if ((e.value == 1) != on) {
        on = e.value == 1;
        edges.push_back(e.time);
      }
    }
    return edges;
  };
  std::vector<Nanoseconds> on_time;
  {
    Practice p("PARIS PARIS");
    p.run(seconds(30));
    on_time = edges_of(p);
    EXPECT_TRUE(p.sim.events_of(SimEventKind::late).empty());
  }
  ASSERT_EQ(on_time.size(), 2u * 2u * 14u);
  const Nanoseconds u = Practice::unit();
  struct Case {
    const char* what;
    std::size_t edge;  // the edge whose wake-up comes late (even: a mark's start)
    Nanoseconds late;
    std::vector<Nanoseconds> moved;  // of that edge and the ones after it
  };
  // Edge 2 begins the first dash of "P", edge 13 ends the first dot of
  // "R"; a space of one unit follows each.
  const Case cases[] = {
      {"a mark's start", 2, u * 4 / 10, {u * 4 / 10, u * 4 / 10}},
      {"a mark's end", 13, u / 3, {u / 3}},
      {"longer than the space after the mark", 2, u * 3 / 2, {u * 3 / 2, u * 3 / 2, u / 2, u / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Practice p("PARIS PARIS");
    p.sim.late_wake_at(on_time[c.edge], c.late);
    p.run(seconds(30));
    const std::vector<Nanoseconds> edges = edges_of(p);
    ASSERT_EQ(edges.size(), on_time.size());
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const std::size_t k = i - c.edge;
      const Nanoseconds moved = i >= c.edge && k < c.moved.size() ? c.moved[k] : 0;
      EXPECT_EQ(edges[i] - on_time[i], moved) << "edge " << i;
    }
    const auto late = p.sim.events_of(SimEventKind::late);
    ASSERT_GE(late.size(), 1u);
    EXPECT_EQ(late[0].value, c.late);
  }
}

// The practice's keying computed without its waits (for audio files of a
// text) is the practice's own: every tone edge at the time the practice
// keys it, through its folding and skipping of characters, at every extra
// space, also when the text comes in pieces.
TEST(PracticeKeying, KeysEveryEdgeAtTheTimeThePracticeKeysIt) {
  struct Case {
    std::string text;
    std::uint8_t extra_space;
  };
  const Case cases[] = {
      {"cq de dl1abc", 0},
      {"  Paris\r\n\r\n  paris.  ", 0},
      {"a #  b\tc{|}~d", 0},              // '#' ends a run; tab and braces skipped
      {"0123456789 ,./?=", 3},            // figures and signs
      {"hello\x80\xff world\n\nend", 9},  // bytes above 0x7F skipped
      {"[\\]^_`@", 1},                    // '[' keys only its gap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" extra " << int{c.extra_space});
    std::vector<KeyStretch> whole;
    PracticeKeying keying(c.extra_space);
    keying.add(c.text, whole);
    std::vector<KeyStretch> pieces;
    PracticeKeying in_pieces(c.extra_space);
    for (std::size_t i = 0; i < c.text.size(); i += 3) {
      in_pieces.add(std::string_view(c.text).substr(i, 3), pieces);
    }
    EXPECT_EQ(pieces, whole);

    Practice p(c.text);
    morse.extra_space = c.extra_space;
    int units = 0;
    for (const KeyStretch& stretch : whole) units += stretch.units;
    p.run(Practice::at_unit(units + 50));
    // The edges the keying gives, from the practice's first tone on.
    std::vector<Nanoseconds> expected;
    Nanoseconds at = 0;
    for (const KeyStretch& stretch : whole) {
      if (stretch.on) {
        expected.push_back(at);
        expected.push_back(at + Practice::at_unit(stretch.units));
      }
      at += Practice::at_unit(stretch.units);
    }
    std::vector<Nanoseconds> keyed;  // from the first tone on (the set-up switches it off)
    for (const platform::SimEvent& e : p.sim.events_of(SimEventKind::speaker)) {
      if (e.value == 1 || !keyed.empty()) keyed.push_back(e.time);
    }
    ASSERT_EQ(keyed.size(), expected.size());
    if (keyed.empty()) continue;
    const Nanoseconds first = keyed.front() - expected.front();
    for (std::size_t i = 0; i < keyed.size(); ++i) {
      EXPECT_EQ(keyed[i] - first, expected[i]) << "edge " << i;
    }
  }
}

}  // namespace
}  // namespace beeplo
