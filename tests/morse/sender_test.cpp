/*
 * Sends characters through send_char on the simulated machine and checks what reached the speaker
 * and the modem lines, how long it took and which key it left behind. The fixture notes the clock
 * and the length of the event log before a call, and its helpers then read just the events added
 * after that mark. A mark must therefore be set before any helper that counts from it is used.
 * Times are compared in units, whose length is worked out from the current settings, so a test
 * changes the speed before it sends.
 */
#include "morse/sender.h"

#include <cmath>
#include <string>

#include "interrupt/interrupt_state.h"
#include "machine/hooks.h"
#include "machine/loop_timing.h"
#include "morse/morse_state.h"
#include "platform/pc_keys.h"
#include "screen/keyboard.h"
#include "settings/settings.h"
#include "support/program_test.h"

namespace beeplo {
namespace platform {
// GoogleTest looks for PrintTo in the namespace of the printed type, so this has to stand in
// platform for a failed comparison of event lists to be readable.
static void PrintTo(const SimEvent& e, std::ostream* out) {
  *out << "{" << e.time << " ns, kind " << static_cast<int>(e.kind) << ", port " << e.port
       << ", value " << e.value << "}";
}
}  // namespace platform

namespace {

using platform::ComPort;
using platform::Nanoseconds;
using platform::SimEvent;
using platform::SimEventKind;
using testing::ms;
namespace scan = platform::scan;

// The keying of one call, unit by unit: '#' while on, '_' while off.
struct Keying {
  std::string tone;
  std::string rts;
  // Tone and RTS are compared together, so a line that lags the tone by one unit fails a case even
  // when the tone is right.
  bool operator==(const Keying&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Keying& k) {
  return out << "tone " << k.tone << " rts " << k.rts;
}

class SenderTest : public testing::ProgramTest {
 protected:
  SenderTest() {
    settings = settings_default_values;  // loop_speed 380, 41 loop units a unit
    lines_on_start();
  }
  // As the program holds them between characters: DTR only, tone off.
  void lines_on_start() { sim.modem_control_write(ComPort::com1, 1); }

  // One unit is the unit factor times the loop speed in countdown steps: 41 x 380 = 15,580 steps
  // with the defaults. It is rounded to whole nanoseconds so that remainders by it can be exactly
  // zero. The settings are read on each call, so changing them between sending and measuring would
  // measure with the wrong unit.
  Nanoseconds unit() const {
    return std::llround(static_cast<double>(settings.send_unit_factor) * settings.loop_speed *
                        loop_step_ns(LoopStep::countdown));
  }
  // Counts from start_, which must already hold the start of the character meant; at_unit(0.5) is
  // the middle of its first unit.
  Nanoseconds at_unit(double u) const {
    return start_ + static_cast<Nanoseconds>(u * static_cast<double>(unit()));
  }

  // Sends one character from the current time on and renders what it keyed.
  Keying send(std::uint8_t c) {
    // Both marks are taken before sending, as send_char moves the clock and adds to the log.
    start_ = sim.now();
    first_event_ = sim.events().size();
    send_char(c);
    return keying();
  }

  // Samples the tone and RTS at the middle of each unit. For 'A' the switches at 0, 1, 2 and 5
  // units over 8 units give "#_###___". Both begin as off, so the speaker and RTS must be off when
  // the character starts. The unit must not be zero, since the elapsed time is divided by it.
  Keying keying() const {
    const Nanoseconds elapsed = sim.now() - start_;
    EXPECT_EQ(elapsed % unit(), 0) << "a whole number of units";
    const Nanoseconds units = elapsed / unit();
    bool tone = false;
    bool rts = false;
    Keying k;
    std::size_t e = first_event_;
    const auto& events = sim.events();
    for (Nanoseconds u = 0; u < units; ++u) {
      const Nanoseconds middle = start_ + u * unit() + unit() / 2;
      // The index e runs on from unit to unit, so an event is applied once and its state lasts
      // until the next switch.
      for (; e < events.size() && events[e].time < middle; ++e) {
        EXPECT_EQ((events[e].time - start_) % unit(), 0) << "switched on a unit's edge";
        if (events[e].kind == SimEventKind::speaker) tone = events[e].value == 1;
        if (events[e].kind == SimEventKind::modem_control) {
          EXPECT_EQ(events[e].value & platform::modem_control_dtr, 1) << "DTR stays on";
          rts = (events[e].value & platform::modem_control_rts) != 0;
        }
      }
      k.tone += tone ? '#' : '_';
      k.rts += rts ? '#' : '_';
    }
    return k;
  }

  // A copy, so later sending does not change a list already taken.
  std::vector<SimEvent> events_since_start() const {
    return {sim.events().begin() + static_cast<std::ptrdiff_t>(first_event_), sim.events().end()};
  }

  Nanoseconds start_ = 0;
  std::size_t first_event_ = 0;
};

Keying both(const std::string& pattern) { return {pattern, pattern}; }

// An element ends with one unit off, and the character gap adds 2 + e more. For '@' that is 3 x 2
// for the dots, then 4, 2 and 4, then 2: 18 units. The checks after a case also ensure that the
// next one starts with the tone and RTS off, as keying() assumes.
TEST_F(SenderTest, CharactersKeyTheirElementsAndGapsInUnits) {
  struct Case {
    std::uint8_t character;
    std::uint8_t extra_space;
    std::string keyed;
  };
  const Case cases[] = {
      {'E', 0, "#___"},                    // 1 on, 1 + 2 off
      {'A', 0, "#_###___"},                // 8 units in all
      {'0', 0, "###_###_###_###_###___"},  // 5 x (3 + 1) + 2
      {'E', 2, "#_____"},                  // the gap grows by e
      {' ', 0, std::string(6, '_')},       // a word gap: 3 x 2
      {' ', 9, std::string(33, '_')},      // 3 x (2 + 9)
      {'\n', 0, std::string(6, '_')},      //
      {'\r', 1, std::string(9, '_')},      //
      {'[', 0, "__"},                      // no code: only the gap
      {'[', 3, "_____"},                   //
      {'\\', 0, "__"},
      {']', 0, "__"},
      {'^', 0, "__"},
      {'_', 0, "__"},                  // no entry either
      {'@', 0, "#_#_#_###_#_###___"},  // ...-.-
  };
  for (const Case& c : cases) {
    morse.extra_space = c.extra_space;
    EXPECT_EQ(send(c.character), both(c.keyed)) << c.character << " e=" << int{c.extra_space};
    EXPECT_FALSE(sim.speaker_on());
    EXPECT_EQ(sim.modem_control(ComPort::com1), 1) << "DTR only between characters";
  }
}

// Stricter than the table above: switching off what is already off would look the same there, but
// would leave events here.
TEST_F(SenderTest, AWordGapKeysNothingAtAll) {
  send(' ');
  EXPECT_TRUE(events_since_start().empty()) << "RTS stays off, the tone too";
}

// Events of the same time stay in the order they were made, so comparing the whole list fixes tone
// before lines. Value 3 is DTR with RTS, 1 is DTR alone. The length is 3 + 1 for the dash, 1 + 1
// for the dot and 2 for the gap: 8 units.
TEST_F(SenderTest, ElementsSwitchTheToneBeforeTheLinesOnThePortInUse) {
  settings.com_port = 2;
  send('N');  // -.
  const Nanoseconds u = unit();
  const std::vector<SimEvent> expected = {
      {start_, SimEventKind::speaker, 0, 1},
      {start_, SimEventKind::modem_control, 2, 3},
      {start_ + 3 * u, SimEventKind::speaker, 0, 0},
      {start_ + 3 * u, SimEventKind::modem_control, 2, 1},
      {start_ + 4 * u, SimEventKind::speaker, 0, 1},
      {start_ + 4 * u, SimEventKind::modem_control, 2, 3},
      {start_ + 5 * u, SimEventKind::speaker, 0, 0},
      {start_ + 5 * u, SimEventKind::modem_control, 2, 1},
  };
  EXPECT_EQ(events_since_start(), expected);
  EXPECT_EQ(sim.now(), start_ + 8 * u);
}

TEST_F(SenderTest, WithoutDelaysEverySwitchStillHappensInOrder) {
  // Either zero makes the unit zero, so keying() would divide by zero; the marks are set by hand
  // and only kinds and values are compared.
  for (const auto& [factor, speed] : {std::pair{0, 380}, std::pair{41, 0}}) {
    settings.send_unit_factor = static_cast<std::uint8_t>(factor);
    settings.loop_speed = static_cast<std::uint16_t>(speed);
    start_ = sim.now();
    first_event_ = sim.events().size();
    send_char('A');
    EXPECT_EQ(sim.now(), start_) << factor << " " << speed;
    std::vector<std::pair<SimEventKind, int>> switched;
    for (const SimEvent& e : events_since_start()) switched.emplace_back(e.kind, e.value);
    const std::vector<std::pair<SimEventKind, int>> expected = {
        {SimEventKind::speaker, 1}, {SimEventKind::modem_control, 3},
        {SimEventKind::speaker, 0}, {SimEventKind::modem_control, 1},
        {SimEventKind::speaker, 1}, {SimEventKind::modem_control, 3},
        {SimEventKind::speaker, 0}, {SimEventKind::modem_control, 1},
    };
    EXPECT_EQ(switched, expected) << factor << " " << speed;
  }
}

TEST_F(SenderTest, TheSpeedIsTheUnitFactorTimesTheLoopSpeed) {
  // 26 wpm by the PARIS standard: 1200 / 26 ms a unit.
  send('E');
  // 'E' lasts 1 + 1 + 2 = 4 units, so a quarter of its time is one unit.
  EXPECT_NEAR(static_cast<double>(sim.now() - start_) / 4, 1200e6 / 26, 1.0);
  settings.send_unit_factor = 200;
  settings.loop_speed = 190;
  send('E');
  // Factor 200 instead of 41 and half the loop speed: about 112.57 ms a unit.
  EXPECT_NEAR(static_cast<double>(sim.now() - start_) / 4, 1200e6 / 26 * 200 / 41 / 2, 1.0);
}

TEST_F(SenderTest, EveryGapReadsExtraSpaceWhenItBegins) {
  // Changed during the first of a word gap's three character gaps: that gap
  // keeps its 2 units, the next two have 2 + 9.
  start_ = sim.now();
  // Set before sending, because send_char itself runs the clock past this moment. The total is 2 +
  // 11 + 11 = 24 units; reading extra_space once at the start would give 6.
  sim.probe_at(at_unit(0.5), [] { morse.extra_space = 9; });
  send_char(' ');
  EXPECT_EQ(sim.now() - start_, 24 * unit());
}

// Function keys arrive as their numbers and characters as their codes, while Up gives its scan
// code 0x48 with the top bit set, 0xC8. In the case of 'A', F2 at 0.5 and F5 at 5.5 both fall
// within its 8 units, and the later one replaces the earlier.
TEST_F(SenderTest, KeysPolledDuringACharacterAreLeftInPendingKey) {
  struct Case {
    const char* what;
    std::uint8_t character;
    std::vector<std::pair<double, platform::KeyEvent>> keys;  // at units
    std::uint8_t pending;
  };
  const Case cases[] = {
      {"none", 'E', {}, 0},
      {"F3 in the last unit", 'E', {{3.5, platform::extended_key(scan::f1 + 2)}}, 3},
      {"F10 in the first unit", 'E', {{0.5, platform::extended_key(scan::f10)}}, 10},
      {"the one polled last",
       'A',
       {{0.5, platform::extended_key(scan::f1 + 1)}, {5.5, platform::extended_key(scan::f1 + 4)}},
       5},
      {"Esc", ' ', {{1.5, platform::character_key(0x1B)}}, 27},
      {"a letter", '[', {{0.5, platform::character_key('x')}}, 'x'},
      {"Up", 'E', {{0.5, platform::extended_key(scan::up)}}, 0xC8},
  };
  for (const Case& c : cases) {
    const Nanoseconds begin = sim.now() + unit();  // a unit's pause between cases
    sim.wait_until(begin);
    // The start is set here and not by send(), as the keys must be scheduled from it before the
    // character begins.
    start_ = begin;
    for (const auto& [u, key] : c.keys) sim.key_at(at_unit(u), key);
    send_char(c.character);
    EXPECT_EQ(morse.pending_key, c.pending) << c.what;
  }
  // The next character starts afresh.
  morse.pending_key = 7;
  send('E');
  EXPECT_EQ(morse.pending_key, 0);
}

// The fresh start clears pending_key but not the keyboard buffer, so a key typed in a pause is not
// lost.
TEST_F(SenderTest, AKeyBetweenCharactersIsSeenByTheNextOne) {
  // The key waits in the keyboard buffer until the first unit's poll.
  sim.key_at(ms(1), platform::extended_key(scan::f1));
  sim.wait_until(ms(2));
  send('T');
  EXPECT_EQ(morse.pending_key, 1);
}

// Here the later 'a' does not replace F4, as a later key does in the cases above.
TEST_F(SenderTest, WhileThePaneHasTheKeyboardOnlyEscAndFunctionKeysCount) {
  hooks_install(keyboard_handler);
  interrupts.edit_capture = 1;
  start_ = sim.now();
  sim.key_at(at_unit(0.5), platform::extended_key(scan::f1 + 3));  // F4
  sim.key_at(at_unit(2.5), platform::character_key('a'));          // consumed as 0
  send_char('E');
  EXPECT_EQ(morse.pending_key, 4);

  // Moved on by hand, or at_unit would count from the first 'E' and place Esc in the past.
  start_ = sim.now();
  sim.key_at(at_unit(0.5), platform::character_key(0x1B));
  send_char('E');
  EXPECT_EQ(morse.pending_key, 27);
  interrupts.edit_capture = 0;
  hooks_remove();
}

}  // namespace
}  // namespace beeplo
