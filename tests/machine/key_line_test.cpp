/*
 * Checks the serial port side of the hand key, the sidetone switch, and the test and message that
 * guard the receiving screens. The code under test takes its port and sample length from the
 * global settings, so the tests set those first and then script the CTS line on the simulated
 * machine. A key sample itself moves the simulated clock, which lets the tests compare exact times
 * as well as results. The keyer tests also compare the whole screen before and after.
 */
#include "machine/key_line.h"

#include <cmath>

#include "machine/loop_timing.h"
#include "machine/sounder.h"
#include "platform/pc_keys.h"
#include "screen/keyer_message.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "shell/program_state.h"
#include "support/program_test.h"

namespace beeplo {
namespace {

using platform::ComPort;
using platform::SimEvent;
using platform::SimEventKind;
using testing::ms;

class KeyLineTest : public testing::ProgramTest {};

// The expected length of one key sample: loop_speed steps, rounded to whole nanoseconds. 380 gives
// 2.42 ms, and 760 twice that.
platform::Nanoseconds key_sample_ns(std::uint16_t loop_speed) {
  return std::llround(loop_speed * loop_step_ns(LoopStep::key_sample));
}

TEST_F(KeyLineTest, ComPortOneIsCom1AndEveryOtherValueCom2) {
  struct Case {
    std::uint8_t com_port;
    ComPort port;
    std::uint16_t control_register;
    std::uint16_t status_register;
  };
  const Case cases[] = {
      {1, ComPort::com1, 0x3FC, 0x3FE},   {2, ComPort::com2, 0x2FC, 0x2FE},
      {0, ComPort::com2, 0x2FC, 0x2FE},   {3, ComPort::com2, 0x2FC, 0x2FE},
      {255, ComPort::com2, 0x2FC, 0x2FE},
  };
  for (const Case& c : cases) {
    program_state_reset();
    platform::SimMachine m;
    settings.com_port = c.com_port;
    const ComPort other = c.port == ComPort::com1 ? ComPort::com2 : ComPort::com1;
    m.cts_at(c.port, 0, true);
    // With the other port silent, a read from the wrong one would give 0xFF instead of the CTS bit
    // alone.
    m.port_absent_set(other, true);

    const SerialPortRegisters registers = port_registers_in_use();
    EXPECT_EQ(registers.port, c.port) << int{c.com_port};
    EXPECT_EQ(registers.modem_control, c.control_register) << int{c.com_port};
    EXPECT_EQ(registers.modem_status, c.status_register) << int{c.com_port};

    lines_set(1);
    lines_set(3);
    lines_set(0);
    const auto writes = m.events_of(SimEventKind::modem_control);
    // Three calls must give three writes, all on the chosen port. Their values are left to the
    // masking test below.
    ASSERT_EQ(writes.size(), 3u) << int{c.com_port};
    for (const SimEvent& e : writes) EXPECT_EQ(e.port, static_cast<int>(c.port)) << int{c.com_port};
    EXPECT_EQ(modem_status_read(), platform::modem_status_cts) << int{c.com_port};
    EXPECT_EQ(key_is_down(), 1) << int{c.com_port};
  }
}

TEST_F(KeyLineTest, LineWritesAreMaskedToTheLowFiveBits) {
  // Bits 5 to 7 are cut off and the rest kept: 0xE3 is 1110 0011 and becomes 0x03, while 0x20 has
  // nothing left.
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {
      {0x00, 0x00}, {0x01, 0x01}, {0x03, 0x03}, {0x1F, 0x1F},
      {0xFF, 0x1F}, {0x20, 0x00}, {0xE3, 0x03},
  };
  for (const auto& [value, written] : cases) {
    lines_set(value);
    EXPECT_EQ(sim.modem_control(ComPort::com1), written) << int{value};
  }
}

TEST_F(KeyLineTest, AKeySampleReadsTheLineAtItsStartThenWaitsOneSample) {
  settings.loop_speed = 380;
  const platform::Nanoseconds sample = key_sample_ns(380);
  EXPECT_EQ(sample, ms(2.42));
  // The key goes down in the middle of the first sample and up in the
  // middle of the third.
  sim.cts_at(ComPort::com1, sample / 2, true);
  // The line is down from 1.21 ms to 6.05 ms. The four samples start at 0, 2.42, 4.84 and 7.26 ms
  // and so read 0, 1, 1, 0; a read at the end of each sample would give 1, 1, 0, 0.
  sim.cts_at(ComPort::com1, sample * 5 / 2, false);
  EXPECT_EQ(key_is_down(), 0);
  EXPECT_EQ(sim.now(), sample);
  EXPECT_EQ(key_is_down(), 1);
  EXPECT_EQ(key_is_down(), 1);
  EXPECT_EQ(key_is_down(), 0);
  EXPECT_EQ(sim.now(), 4 * sample);

  settings.loop_speed = 760;
  const platform::Nanoseconds start = sim.now();
  key_is_down();
  EXPECT_EQ(sim.now() - start, key_sample_ns(760)) << "loop_speed scales the sample";
}

TEST_F(KeyLineTest, KeySampleWithLoopSpeedZeroReadsTheLineWithoutDelay) {
  settings.loop_speed = 0;
  sim.cts_at(ComPort::com1, ms(5), true);
  sim.wait_until(ms(1));
  EXPECT_EQ(key_is_down(), 0);
  EXPECT_EQ(sim.now(), ms(1));
  sim.wait_until(ms(6));
  EXPECT_EQ(key_is_down(), 1);
  EXPECT_EQ(sim.now(), ms(6));
}

// A port that does not answer (an adapter unplugged) reads as the key up
// in a sample, so a screen that receives goes on; keyer_check still keeps
// a receiving screen from opening on it.
TEST_F(KeyLineTest, OnlyCtsCountsAndAPortThatDoesNotAnswerReadsUpButFailsTheCheck) {
  settings.loop_speed = 0;
  EXPECT_EQ(modem_status_read(), 0);
  EXPECT_EQ(key_is_down(), 0);
  EXPECT_EQ(keyer_check(), 0);
  sim.port_absent_set(ComPort::com1, true);
  // 0xFF has the CTS bit set too, so testing that bit alone would report the key down. key_is_down
  // has to tell this value apart, and keyer_check has to fail on it although the sample reads up.
  EXPECT_EQ(modem_status_read(), 0xFF);
  EXPECT_EQ(key_is_down(), 0);
  EXPECT_EQ(keyer_check(), 1);
}

TEST_F(KeyLineTest, ToneSetSwitchesOffBeforeLoadingTheDivisor) {
  tone_on();
  sim.wait_until(ms(1));
  // Called while the tone sounds, it records speaker off and then the divisor, and leaves the
  // speaker off; the tone_on after it is what starts the new tone.
  tone_set(sidetone_divisor);
  tone_on();
  tone_off();
  const std::vector<SimEvent> expected = {
      {0, SimEventKind::speaker, 0, 1},
      {ms(1), SimEventKind::speaker, 0, 0},
      {ms(1), SimEventKind::tone_divisor, 0, 1331},
      {ms(1), SimEventKind::speaker, 0, 1},
      {ms(1), SimEventKind::speaker, 0, 0},
  };
  EXPECT_EQ(sim.events(), expected);
  EXPECT_FALSE(sim.speaker_on());
}

std::vector<platform::Cell> cells_of(const platform::SimMachine& m) {
  std::vector<platform::Cell> all;
  for (int i = 0; i < platform::screen_cell_count; ++i) all.push_back(m.cell_read(i));
  return all;
}

// The parameter: the port does not answer (else the key is closed).
class KeyerCheckTest : public KeyLineTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Shared with the TEST_F below, which has no parameter, so GetParam() must not be called here.
  // The two texts, one of them inverse, give the screen comparisons characters and attributes that
  // a careless redraw would lose.
  KeyerCheckTest() {
    settings.loop_speed = 380;
    screen_clear(attribute_normal);
    screen_write(7, 1, attribute_normal, "the screen under the message");
    screen_write(10, 30, attribute_inverse, "and more of it");
  }
};

TEST_F(KeyerCheckTest, WithTheKeyUpNothingIsDrawn) {
  const auto before = cells_of(sim);
  // A check that waited for a key would end at 100 ms or later instead of after one sample of 2.42
  // ms.
  sim.type_at(ms(100), 'x');
  EXPECT_EQ(keyer_check(), 0);
  EXPECT_EQ(cells_of(sim), before);
  EXPECT_EQ(sim.now(), key_sample_ns(380)) << "one key sample, no wait for a key";
}

TEST_P(KeyerCheckTest, WithTheLineDownTheMessageWaitsForAKey) {
  const auto before = cells_of(sim);
  if (GetParam()) {
    sim.port_absent_set(ComPort::com1, true);
  } else {
    // Down at the check, released long before the key is pressed.
    sim.cts_at(ComPort::com1, 0, true);
    // Letting the key up at 50 ms must not close the message: the probe still finds it at 300 ms.
    sim.cts_at(ComPort::com1, ms(50), false);
  }
  std::string message;
  std::string key_line;
  platform::Cell highlight;
  platform::Cell frame;
  // 300 ms lies between the check and the key press at 500 ms, the stretch in which the window is
  // up. The results are copied out because the window is gone again by the time keyer_message
  // returns.
  sim.probe_at(ms(300), [&] {
    message = sim.row_text(8).substr(23, 33);
    highlight = sim.cell(8, 23);
    key_line = sim.row_text(10).substr(36, 7);
    frame = sim.cell(5, 20);
  });
  sim.type_at(ms(500), ' ');
  // As the receiving screens use it: the check, and its message.
  EXPECT_EQ(keyer_check(), 1);
  keyer_message();
  EXPECT_EQ(message, "* * * KEYDOWN OR PORT ERROR * * *");
  EXPECT_EQ(highlight.attribute, 0x0F);
  EXPECT_EQ(key_line, "< KEY >");
  EXPECT_EQ(frame.attribute, 0x70);
  EXPECT_GE(sim.now(), ms(500));
  EXPECT_EQ(cells_of(sim), before) << "the screen under the window is back";
}

// Bool() runs the TEST_P twice, with false as KeyClosed and true as PortSilent. The TEST_F on the
// same fixture runs once, outside this suite.
INSTANTIATE_TEST_SUITE_P(KeyClosedOrPortSilent, KeyerCheckTest, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "PortSilent" : "KeyClosed"; });

}  // namespace
}  // namespace beeplo
