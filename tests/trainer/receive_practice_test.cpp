#include "trainer/receive_practice.h"

#include <string>
#include <vector>

#include "machine/hooks.h"
#include "morse/morse_state.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "support/cts_keying.h"
#include "support/program_test.h"
#include "testkit/key_timeline.h"

namespace beeplo {
namespace {

using platform::ComPort;
using platform::Nanoseconds;
using testing::ms;
using testing::seconds;

constexpr const char* header_left = " Escape = Back Menu                    ";
constexpr const char* header_right = "                       F1 = clearscreen ";

class ReceivePracticeTest : public testing::ProgramTest {
 protected:
  ReceivePracticeTest() {
    settings = settings_default_values;
    screen_init();
    hooks_install(keyboard_handler);
  }
  ~ReceivePracticeTest() override { hooks_remove(); }

  // Keys a text at 20 wpm from a time on; when its last element ends.
  Nanoseconds key_text(const std::string& text, Nanoseconds from) {
    testkit::Keying keying;
    keying.wpm = 20;
    keying.start = from;
    const testkit::KeyTimeline timeline = testkit::key_text(text, keying);
    return testing::cts_key(sim, ComPort::com1, timeline);
  }
  std::string row(int r) const {
    std::string text = sim.row_text(r);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

TEST_F(ReceivePracticeTest, ShowsTheHeaderAndTheDecodedTextUntilEscape) {
  morse.receive_idle_factor = 3;  // the screen sets it to 15 again
  const Nanoseconds end = key_text("CQ DE TEST", ms(500));
  std::vector<std::string> seen;
  sim.probe_at(ms(200), [&] {
    EXPECT_EQ(sim.row_text(0).substr(0, 39), header_left);
    EXPECT_EQ(sim.row_text(0).substr(39, 40), header_right);
    for (int column = 0; column < 79; ++column) EXPECT_EQ(sim.cell(0, column).attribute, 0x70);
    EXPECT_EQ(sim.cell(0, 79), (platform::Cell{' ', 0x07}));
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(sim.cell(2, 0), (platform::Cell{0xDC, 0x07})) << "the pane's cursor mark";
    EXPECT_EQ(morse.receive_idle_factor, 15);
  });
  sim.probe_at(end + seconds(1), [&] { seen.push_back(row(2)); });
  sim.key_code_at(end + seconds(2), key_escape);
  receive_practice();
  EXPECT_EQ(seen, (std::vector<std::string>{"cq de test \xDC"}));
  EXPECT_LT(sim.now(), end + seconds(2) + ms(10)) << "Escape acts while waiting";
  EXPECT_EQ(settings.receive_unit, 24) << "the unit adapted to 20 wpm (60 ms / 2.42 ms)";
}

TEST_F(ReceivePracticeTest, F1ClearsOnlyThePaneAndKeysDuringKeyingWait) {
  const Nanoseconds first = key_text("EE", ms(500));
  // F1 pressed while the second word is keyed: it clears the pane only once
  // the receiver waits for keying again, after the word; its first
  // character is shown before that.
  const Nanoseconds second = key_text("TT", first + seconds(1));
  sim.key_code_at(first + seconds(1) + ms(70), key_f1);
  std::vector<std::string> seen;
  sim.probe_at(first + ms(500), [&] { seen.push_back(row(2)); });
  sim.probe_at(second - ms(10), [&] { seen.push_back(row(2)); });
  sim.probe_at(second + seconds(2), [&] {
    seen.push_back(row(2));
    seen.push_back(row(0).substr(0, 8));
  });
  sim.key_code_at(second + seconds(3), key_f1);
  sim.key_code_at(second + seconds(3) + ms(50), key_escape);
  receive_practice();
  EXPECT_EQ(seen, (std::vector<std::string>{"ee \xDC", "ee t\xDC", "\xDC", " Escape "}));
}

TEST_F(ReceivePracticeTest, TheTextScrollsWithinThePaneBelowTheHeader) {
  settings.receive_fixed_unit = 8;
  settings.receive_unit = 8;
  // Each "E E E ..." word is one dot; 24 lines of 40 words.
  std::vector<std::string> rows;
  testkit::Keying keying;
  keying.wpm = 60;  // 20 ms a unit, about 8 samples
  keying.start = ms(300);
  std::string text;
  for (int i = 0; i < 24 * 40; ++i) text += i % 40 == 39 ? "T " : "E ";
  const testkit::KeyTimeline timeline = testkit::key_text(text, keying);
  testing::cts_key(sim, ComPort::com1, timeline);
  sim.probe_at(timeline.end() + seconds(1), [&] {
    for (int r = 0; r < 25; ++r) rows.push_back(row(r));
  });
  sim.key_code_at(timeline.end() + seconds(2), key_escape);
  receive_practice();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0].substr(0, 19), " Escape = Back Menu");
  EXPECT_EQ(rows[1], "");
  std::string line;
  for (int i = 0; i < 39; ++i) line += "e ";
  line += "t";
  for (int r = 2; r < 24; ++r) EXPECT_EQ(rows[static_cast<std::size_t>(r)], line) << r;
  EXPECT_EQ(rows[24], "\xDC") << "the 24 lines of 80 columns scrolled the first one away";
}

TEST_F(ReceivePracticeTest, AKeyLineDownOnEntryShowsTheMessageAndTheScreenIsNotEntered) {
  sim.cts_at(ComPort::com1, 0, true);
  std::string message;
  std::string header;
  sim.probe_at(ms(300), [&] {
    message = sim.row_text(8).substr(23, 33);
    header = row(0);
  });
  sim.type_at(ms(500), ' ');
  receive_practice();
  EXPECT_EQ(message, "* * * KEYDOWN OR PORT ERROR * * *");
  EXPECT_EQ(header, "") << "over the cleared screen";
  EXPECT_LT(sim.now(), ms(510));
  for (int r = 0; r < 25; ++r) EXPECT_EQ(row(r), "") << "the window is closed again";
}

// An adapter unplugged while the operator keys: the port reads 0xFF, which
// once read as the key held down for ever, the receiver stuck in the
// element with the tone on and Escape unheard. Now it reads as the key up
// until the adapter is back, and keying works again then.
TEST_F(ReceivePracticeTest, AnAdapterUnpluggedWhileKeyingReadsAsTheKeyUpAndEscapeWorks) {
  sim.cts_at(ComPort::com1, ms(500), true);  // the key held down
  sim.probe_at(seconds(1), [&] {
    EXPECT_TRUE(sim.speaker_on());
    sim.port_absent_set(ComPort::com1, true);
  });
  sim.probe_at(seconds(1) + ms(10), [&] { EXPECT_FALSE(sim.speaker_on()) << "the tone ends"; });
  const Nanoseconds back = seconds(2);
  sim.probe_at(back, [&] { sim.port_absent_set(ComPort::com1, false); });
  sim.cts_at(ComPort::com1, back + ms(1), false);
  const Nanoseconds end = key_text("E E", back + ms(500));
  sim.probe_at(end + seconds(1), [&] {
    EXPECT_NE(row(2).find('e'), std::string::npos) << "keying works again: " << row(2);
  });
  sim.key_code_at(end + seconds(2), key_escape);
  receive_practice();
  EXPECT_LT(sim.now(), end + seconds(2) + ms(10));
}

TEST_F(ReceivePracticeTest, EscapeLeavesWithinASecondWhileThePortIsAbsent) {
  sim.cts_at(ComPort::com1, ms(500), true);
  sim.probe_at(seconds(1), [&] { sim.port_absent_set(ComPort::com1, true); });
  sim.key_code_at(seconds(1.5), key_escape);
  receive_practice();
  EXPECT_LT(sim.now(), seconds(2.5)) << "Escape within a second";
  EXPECT_FALSE(sim.speaker_on());
}

TEST_F(ReceivePracticeTest, AnIdleLimitOfZeroStillLetsEscapeThrough) {
  settings.receive_idle_limit = 0;
  sim.key_code_at(seconds(1), key_escape);
  receive_practice();
  EXPECT_LT(sim.now(), seconds(1) + ms(10));
  EXPECT_EQ(settings.receive_idle_limit, 255);
}

}  // namespace
}  // namespace beeplo
