/*
 * Drives the three setup dialogs, speed_correction, program_info and port_menu, on a simulated
 * screen and checks both what they draw and what they change in settings and on the port's control
 * lines. Keys and probes must be queued before a dialog is called, because the call returns only
 * once the dialog has its answer; a probe is the way to see a window that is closed again on
 * return. Screen snapshots taken before and after show whether the closed window has restored what
 * lay beneath it.
 */
#include "shell/setup_screens.h"

#include <string>
#include <vector>

#include "machine/key_line.h"
#include "platform/pc_keys.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "shell/program_state.h"
#include "support/program_test.h"

namespace beeplo {
namespace {

using platform::ComPort;
using platform::SimEventKind;
using testing::ms;
namespace scan = platform::scan;

class SetupScreensTest : public testing::ProgramTest {
 protected:
  // Puts known settings and a recognisable line of text on the screen, so that a window that fails
  // to restore its background leaves a difference in cells().
  SetupScreensTest() {
    settings = settings_default_values;
    screen_clear(attribute_normal);
    screen_write(3, 21, attribute_normal, "^* * * the main menu * * *~");
  }
  std::vector<platform::Cell> cells() const {
    std::vector<platform::Cell> all;
    for (int i = 0; i < platform::screen_cell_count; ++i) all.push_back(sim.cell_read(i));
    return all;
  }
  // Text of a 1-based row from a 1-based column on.
  std::string text_at(int row, int column, int length) const {
    // Rows and columns here count from 1, while sim.row_text and sim.cell count from 0:
    // text_at(11, 30, 22) starts at the same place as sim.cell(10, 29).
    return sim.row_text(row - 1).substr(static_cast<std::size_t>(column - 1),
                                        static_cast<std::size_t>(length));
  }
};

// ---- speed_correction

TEST_F(SetupScreensTest, SpeedCorrectionTakesAnyNumberButZeroOrNothing) {
  struct Case {
    const char* typed;
    std::uint16_t loop_speed;
  };
  // The number is kept in 16 unsigned bits, so -1 is stored as 65536 - 1 = 65535. Zero and an
  // empty line both leave the old speed.
  const Case cases[] = {
      {"500\r", 500},   // at once
      {"\r", 380},      // an empty line keeps it
      {"0\r", 380},     // so does 0
      {"20\r", 20},     // no range test
      {"-1\r", 65535},  // nor a sign test
      {"30001\r", 30001},
  };
  for (const Case& c : cases) {
    // Set again for each case, so that a result of 380 means the value was kept and not left over
    // from the case before.
    settings.loop_speed = 380;
    // The cases share one machine whose clock runs on, so the keys are timed from now and not from
    // zero.
    sim.type_text_at(sim.now() + ms(100), c.typed);
    speed_correction();
    EXPECT_EQ(settings.loop_speed, c.loop_speed) << c.typed;
  }
}

TEST_F(SetupScreensTest, SpeedCorrectionShowsTheOldSpeedThroughStandardOutput) {
  const std::pair<std::uint16_t, const char*> cases[] = {
      {380, "Old Loop Speed: 380"}, {40000, "Old Loop Speed: -25536"},  // a signed 16-bit number
  };
  for (const auto& [speed, shown] : cases) {
    settings.loop_speed = speed;
    // The output accumulates over the cases; remembering its length lets the check look at this
    // call's text alone.
    const std::size_t written = sim.standard_output().size();
    sim.type_text_at(sim.now() + ms(100), "\r");
    speed_correction();
    EXPECT_EQ(sim.standard_output().substr(written), shown);
    // The field is 22 wide. "Old Loop Speed: 380" has 19 characters and needs 3 blanks, while the
    // text with -25536 fills it exactly. It is read after the call, so this window is still on the
    // screen on return.
    EXPECT_EQ(text_at(11, 30, 22), std::string(shown).append(22 - std::string(shown).size(), ' '));
    EXPECT_EQ(sim.cell(10, 29).attribute, attribute_normal) << "in the window's interior";
    EXPECT_EQ(text_at(13, 30, 16), "New Loop Speed: ");
    EXPECT_EQ(sim.cell(8, 20).attribute, attribute_inverse) << "the window's frame";
    EXPECT_EQ(text_at(9, 22, 1), "\xC9");
  }
}

// ---- program_info

class ProgramInfoTest : public SetupScreensTest, public ::testing::WithParamInterface<int> {};

TEST_P(ProgramInfoTest, ShowsThePortAndTheWiringUntilAKey) {
  settings.com_port = static_cast<std::uint8_t>(GetParam());
  const auto before = cells();
  std::vector<std::string> shown;
  std::vector<std::uint16_t> attributes;
  // The window exists only while program_info waits, so the probe at 100 ms copies it before the
  // key at 200 ms closes it. It takes 17 rows of 36 columns.
  sim.probe_at(ms(100), [&] {
    for (int row = 6; row <= 22; ++row) shown.push_back(text_at(row, 23, 36));
    for (int column = 23; column <= 58; ++column)
      attributes.push_back(sim.cell(15, column - 1).attribute);
  });
  sim.type_at(ms(200), 'q');
  program_info();

  // The parameter 0 takes the second branch, like 2.
  const std::string port = settings.com_port == 1 ? "COM 1" : "COM 2";
  const std::vector<std::string> expected = {
      "                                    ",  // 6
      "    Amstrad PPC640, CGA Screen      ",  // 7
      "                                    ",  // 8
      "    Port =  " + port + "                   ",
      "    DTR  =  Program Ready           ",     // 10
      "    RTS  =  Digital out             ",     // 11
      "    CTS  =  Key in (debounced !!)   ",     // 12
      "                                    ",     // 13
      "    DTR \xBF                           ",  // 14: DTR turns down
      "        \xDB 10 k                      ",  // 15: the resistor
      "       key     (+ = keydown)        ",     // 16
      "    CTS \xD9                           ",  // 17: the key's other side
      "        = 22 nF (debounce C)        ",     // 18: the capacitor
      "    GND \xD9                           ",  // 19
      "                                    ",     // 20
      "               < Key >              ",     // 21
      "                                    ",     // 22
  };
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(attributes, std::vector<std::uint16_t>(36, attribute_normal));
  // An earlier time would mean that the call came back without waiting for the key.
  EXPECT_GE(sim.now(), ms(200));
  EXPECT_EQ(cells(), before) << "the window is closed";
}

// Any value but 1 names COM2.
INSTANTIATE_TEST_SUITE_P(ComPort, ProgramInfoTest, ::testing::Values(1, 2, 0),
                         [](const auto& test) { return "Setting" + std::to_string(test.param); });

// ---- port_menu

TEST_F(SetupScreensTest, PortMenuDropsTheLinesAndRaisesDtrOnThePortChosen) {
  struct Case {
    const char* what;
    std::uint8_t com_port;
    std::vector<platform::KeyEvent> keys;
    std::uint8_t chosen;
  };
  const Case cases[] = {
      {"2 chooses COM2 at once", 1, {platform::character_key('2')}, 2},
      {"1 chooses COM1 at once", 2, {platform::character_key('1')}, 1},
      {"the port in use chosen again", 1, {platform::character_key('1')}, 1},
      {"Esc keeps the port", 2, {platform::character_key(0x1B)}, 2},
      {"Enter takes the bar's item, first the port in use", 2, {platform::character_key('\r')}, 2},
      {"Down then Enter",
       1,
       {platform::extended_key(scan::down), platform::character_key('\r')},
       2},
  };
  for (const Case& c : cases) {
    program_state_reset();
    platform::SimMachine m;
    settings = settings_default_values;
    settings.com_port = c.com_port;
    // Raises the line on the old port as a running program would have it. This is the first of the
    // three writes counted below; the menu makes the other two.
    lines_set(1);
    const ComPort old_port = c.com_port == 1 ? ComPort::com1 : ComPort::com2;
    const ComPort new_port = c.chosen == 1 ? ComPort::com1 : ComPort::com2;
    // Starts at a value other than 0, so a probe that did not run would fail the check.
    std::uint8_t lines_while_open = 0xFF;
    m.probe_at(ms(50), [&] { lines_while_open = m.modem_control(old_port); });
    platform::Nanoseconds t = ms(100);
    // The time is advanced before it is used, so the first key comes at 200 ms and a second at 300
    // ms, well after the probe at 50 ms.
    for (const platform::KeyEvent& key : c.keys) m.key_at(t += ms(100), key);

    port_menu();
    EXPECT_EQ(settings.com_port, c.chosen) << c.what;
    EXPECT_EQ(lines_while_open, 0) << c.what;
    const auto writes = m.events_of(SimEventKind::modem_control);
    // Stops the test on a wrong count, since the next lines index up to writes[2]. Esc and
    // choosing the same port again also give three writes: the line is dropped on opening and
    // raised again.
    ASSERT_EQ(writes.size(), 3u) << c.what;
    EXPECT_EQ(writes[1].port, static_cast<int>(old_port)) << c.what;
    EXPECT_EQ(writes[1].value, 0) << c.what;
    EXPECT_EQ(writes[2].port, static_cast<int>(new_port)) << c.what;
    EXPECT_EQ(writes[2].value, 1) << c.what;
    EXPECT_EQ(m.modem_control(new_port), 1) << c.what;
    // With an unchanged port the last write raised the line again, so expecting 0 there would
    // contradict the check above.
    if (new_port != old_port) {
      EXPECT_EQ(m.modem_control(old_port), 0) << c.what;
    }
  }
}

TEST_F(SetupScreensTest, PortMenuShowsBothPortsWithTheBarOnThePortInUse) {
  settings.com_port = 2;
  const auto before = cells();
  std::string com1;
  std::string com2;
  std::vector<std::uint16_t> bar;
  platform::Cell frame;
  sim.probe_at(ms(100), [&] {
    com1 = text_at(8, 29, 5);
    com2 = text_at(10, 29, 5);
    // Reads row 10, columns 28 to 34. "Com 2" starts at column 29, so its digit is at column 33,
    // index 5, the one cell expected as 0x0F.
    for (int column = 28; column < 35; ++column) bar.push_back(sim.cell(9, column - 1).attribute);
    frame = sim.cell(5, 26);
  });
  sim.type_at(ms(200), 0x1B);
  port_menu();
  EXPECT_EQ(com1, "Com 1");
  EXPECT_EQ(com2, "Com 2");
  const std::vector<std::uint16_t> expected_bar = {0x70, 0x70, 0x70, 0x70, 0x70, 0x0F, 0x70};
  EXPECT_EQ(bar, expected_bar) << "the bar on Com 2, its hot key bright";
  EXPECT_EQ(frame, (platform::Cell{0xC9, attribute_normal})) << "frame and interior both 0x07";
  EXPECT_EQ(cells(), before) << "the window is closed";
}

}  // namespace
}  // namespace beeplo
