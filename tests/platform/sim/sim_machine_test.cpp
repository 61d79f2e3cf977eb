/*
 * Drives the simulated machine through its clock: keys, line changes and signals are scheduled
 * first, then waiting or a blocking console read moves time on and makes them fall due. The
 * results are read back from the console, the ports, the cells, the graphics page and the recorded
 * events. No real time passes in the checks, so times can be compared exactly. Each test makes its
 * own SimMachine, and the scheduled times count from its zero.
 */
#include "platform/sim/sim_machine.h"

#include "platform/pc_keys.h"
#include "support/program_test.h"

namespace beeplo::platform {
namespace {

using beeplo::testing::ms;
using beeplo::testing::seconds;

// The vectors take plain functions, which cannot capture anything, so the handlers leave their
// results in these globals. A test that uses them has to reset them first.
int ticks_seen = 0;
std::vector<Nanoseconds> key_times;
void count_tick() { ++ticks_seen; }
// Notes the simulated time and then hands the key on to the system routine, so the console reads
// can still deliver it.
void note_key() {
  key_times.push_back(machine().now());
  Machine::system_keyboard_routine();
}

// The keys are scheduled in reverse, 30 ms before 10 ms, so the order of handling has to come from
// the times and not from the calls.
TEST(SimMachine, TicksAndKeysFallDueInTimeOrderDuringAWait) {
  SimMachine sim;
  ticks_seen = 0;
  key_times.clear();
  sim.vector_set(Vector::user_tick, count_tick);
  sim.vector_set(Vector::keyboard, note_key);
  sim.type_at(ms(30), 'x');
  sim.type_at(ms(10), 'w');
  sim.wait_until(seconds(1));
  EXPECT_EQ(sim.now(), seconds(1));
  EXPECT_EQ(ticks_seen, 18);  // 18.2 ticks a second
  EXPECT_EQ(key_times, (std::vector<Nanoseconds>{ms(10), ms(30)}));
  EXPECT_EQ(sim.console_read(), 'w');
  EXPECT_EQ(sim.console_read(), 'x');
  // A tick lasts 65536/1193182 s, so 1193182 ticks make exactly 65536 s. Adding up a rounded tick
  // length would drift away from that.
  EXPECT_EQ(tick_time_ns(1193182), 65536LL * 1'000'000'000) << "ticks keep exact time";
}

// The first idle wait must stop at the key at 20 ms. Later ones find no key, yet still have to
// move the clock, or the loop would never reach the limit and throw. The bounds allow the stop to
// come up to 0.2 s past one second.
TEST(SimMachine, IdleWaitStepsToTheNextEventAndStopsAStalledProgram) {
  SimMachine sim;
  sim.type_at(ms(20), 'a');
  sim.idle_wait();
  EXPECT_EQ(sim.now(), ms(20));
  sim.idle_limit_set(seconds(1));
  EXPECT_THROW(
      {
        for (;;) sim.idle_wait();
      },
      SimulationStalled);
  EXPECT_GT(sim.now(), seconds(1));
  EXPECT_LT(sim.now(), seconds(1.2));
}

TEST(SimMachine, ConsoleReadsExtendedKeysAsZeroThenScanCode) {
  SimMachine sim;
  sim.extended_at(ms(1), scan::up);
  // The key word has the scan code 0x48 in its high byte and 0xE0 in its low byte. The console
  // must give 0 first here too, not 0xE0, so that both up keys read alike.
  sim.key_at(ms(2), {0x48, 0x48E0});  // a grey-key entry
  EXPECT_EQ(sim.console_read(), 0);
  EXPECT_EQ(sim.console_read(), 0x48);
  EXPECT_EQ(sim.console_read(), 0);
  EXPECT_EQ(sim.console_read(), 0x48);
}

// A change holds from its own instant on: the read at exactly 10 ms already sees CTS. Times not
// yet reached do not show, and com1 stays at 0 throughout.
TEST(SimMachine, KeyLineFollowsItsTimelinePerPort) {
  SimMachine sim;
  sim.cts_at(ComPort::com2, ms(10), true);
  sim.cts_at(ComPort::com2, ms(20), false);
  EXPECT_EQ(sim.modem_status_read(ComPort::com2), 0);
  sim.wait_until(ms(10));
  EXPECT_EQ(sim.modem_status_read(ComPort::com2), modem_status_cts);
  EXPECT_EQ(sim.modem_status_read(ComPort::com1), 0);
  sim.wait_until(ms(25));
  EXPECT_EQ(sim.modem_status_read(ComPort::com2), 0);
  // An absent port reads with all bits set, which differs from a present port with an idle line.
  sim.port_absent_set(ComPort::com1, true);
  EXPECT_EQ(sim.modem_status_read(ComPort::com1), 0xFF);
}

// A paddle's keyer keys CTS at the program's send unit, read lazily at
// whatever times the port is read, and lets the other port be.
TEST(SimMachine, APaddleKeysTheLineAtTheSendUnitWhereverItIsRead) {
  SimMachine sim;
  sim.paddle_set(ComPort::com1, KeyerSettings{});
  sim.send_unit_set(ms(50));
  // The lever is down for only 10 ms, but the element it starts lasts a full unit of 50 ms, from
  // 100 to 150 ms. Letting go early does not shorten it.
  sim.levers_at(ComPort::com1, ms(100), true, false);
  sim.levers_at(ComPort::com1, ms(110), false, false);
  sim.cts_at(ComPort::com2, ms(120), true);
  // The reads lie on both sides of each edge: the line is on at exactly 100 ms and off at exactly
  // 150 ms. The one at 400 ms shows that no second element follows.
  const std::pair<Nanoseconds, std::uint8_t> reads[] = {{ms(99), 0},
                                                        {ms(100), modem_status_cts},
                                                        {ms(149), modem_status_cts},
                                                        {ms(150), 0},
                                                        {ms(400), 0}};
  for (const auto& [at, status] : reads) {
    sim.wait_until(at);
    EXPECT_EQ(sim.modem_status_read(ComPort::com1), status) << at;
  }
  EXPECT_EQ(sim.modem_status_read(ComPort::com2), modem_status_cts);
  const std::vector<KeyerEdge> dit = {{ms(100), true}, {ms(150), false}};
  EXPECT_EQ(sim.keyer_edges(ComPort::com1), dit);
  // Absence outranks the paddle: the port gives 0xFF even with a keyer attached.
  sim.port_absent_set(ComPort::com1, true);
  EXPECT_EQ(sim.modem_status_read(ComPort::com1), 0xFF);
}

// The backspace removes the d and x takes its place, which fills the four characters, so y and z
// are refused with a beep each. The CR is still accepted, stored after the text and left out of
// the count.
TEST(SimMachine, LineInputEchoesEditsAndRefusesPastTheMaximum) {
  SimMachine sim;
  // Cell 160 is the start of row 2, at 80 cells a row. The attribute 0x1E is laid down first so
  // that an echo which overwrote it would show.
  for (int i = 0; i < 80; ++i) sim.cell_write(160 + i, {' ', 0x1E});
  sim.cursor_position_set(2, 5);
  sim.type_text_at(ms(1), "abcd\x08xyz\r", ms(1));
  LineInputBlock block;
  block.maximum = 5;  // four characters and the CR
  sim.console_read_line(block);
  EXPECT_EQ(block.count, 4);
  EXPECT_EQ(std::string(block.text.begin(), block.text.begin() + 5), "abcx\r");
  EXPECT_EQ(sim.row_text(2).substr(5, 6), "abcx  ");
  EXPECT_EQ(sim.cell(2, 5).attribute, 0x1E) << "echo keeps the cells' attributes";
  EXPECT_EQ(sim.events_of(SimEventKind::beep).size(), 2u) << "y and z refused";
}

// The sixteen keys arrive from 1 to 16 ms with nobody reading. The last one, p, is dropped, and
// reading the others makes room again, so the later q arrives without another beep.
TEST(SimMachine, AFullKeyboardBufferKeepsItsFifteenKeysAndBeepsForTheSixteenth) {
  SimMachine sim;
  const std::string typed = "abcdefghijklmnop";
  for (std::size_t i = 0; i < typed.size(); ++i) {
    sim.type_at(ms(1 + static_cast<double>(i)), static_cast<std::uint8_t>(typed[i]));
  }
  sim.wait_until(ms(100));
  EXPECT_FALSE(sim.keyboard_room());
  EXPECT_EQ(sim.events_of(SimEventKind::beep).size(), 1u) << "the 16th refused";
  std::string read;
  while (sim.console_char_waiting()) read += static_cast<char>(sim.console_read());
  EXPECT_EQ(read, typed.substr(0, 15)) << "the waiting keys kept, in order";
  EXPECT_TRUE(sim.keyboard_room());
  sim.type_at(ms(200), 'q');
  sim.wait_until(ms(300));
  EXPECT_EQ(sim.console_read(), 'q');
  EXPECT_EQ(sim.events_of(SimEventKind::beep).size(), 1u);
}

// On the cells the newline moves the C to the start of the next row. Once the mode has gone to
// text_80x25 and on to text_80x25_colour, output leaves the cells and is collected as it is,
// newline included.
TEST(SimMachine, StandardOutputGoesToTheCellsUntilTheOperatorsModeIsBack) {
  SimMachine sim;
  sim.cursor_position_set(0, 0);
  sim.standard_output_write("AB\nC");
  EXPECT_EQ(sim.row_text(0).substr(0, 2), "AB");
  EXPECT_EQ(sim.row_text(1).substr(0, 1), "C");
  EXPECT_TRUE(sim.process_output().empty());
  sim.display_mode_set(DisplayMode::text_80x25);
  sim.display_mode_set(DisplayMode::text_80x25_colour);
  sim.standard_output_write("out\n");
  EXPECT_EQ(sim.process_output(), "out\n");
}

// The graphics page beside the cells: cleared by the switch to its mode
// and by graphics_clear, text in front of the pixels, the cells untouched;
// the machine's recorder sees every pixel and clear.
TEST(SimMachine, TheGraphicsPageIsKeptApartFromTheCells) {
  SimMachine sim;
  sim.display_mode_set(DisplayMode::text_80x25);
  sim.display_text(2, 3, 0x07, "text");
  sim.pixel_set(5, 6, 1);  // a pixel set in text mode, gone with the mode switch
  ASSERT_TRUE(sim.pixel(5, 6));
  ASSERT_TRUE(sim.display_mode_set(DisplayMode::graphics_640x200));
  EXPECT_FALSE(sim.pixel(5, 6));
  // The text starts at column 78, so E and s fill the last two columns and the c is dropped, not
  // wrapped to the next row.
  sim.display_text(0, 78, graphics_foreground, "Esc");  // the last column and beyond
  sim.pixel_set(639, 199, 1);
  sim.pixel_set(0, 16, 3);  // bit 0 is the foreground
  sim.pixel_set(1, 16, 1);
  sim.pixel_set(1, 16, 2);  // and clear, the background
  // These three lie just outside the 640 by 200 page. They must change no pixel, but they are
  // still recorded.
  sim.pixel_set(640, 0, 1);
  sim.pixel_set(-1, 0, 1);
  sim.pixel_set(0, 200, 1);
  EXPECT_TRUE(sim.pixel(639, 199) && sim.pixel(0, 16));
  EXPECT_FALSE(sim.pixel(1, 16) || sim.pixel(0, 0));
  // Pixel 639 is 79 * 8 + 7, the last of cell 79, and it appears as bit 7; pixel 0 appears as bit
  // 0. The leftmost pixel of a cell is therefore the lowest bit.
  EXPECT_EQ(sim.graphics_page().cell_pixels(79, 199), 0x80);
  EXPECT_EQ(sim.graphics_page().cell_pixels(0, 16), 0x01);
  EXPECT_EQ(sim.graphics_row_text(0).substr(76), "  Es");
  EXPECT_EQ(sim.graphics_page().text(0, 78), (Cell{'E', graphics_text_attribute}));
  EXPECT_EQ(sim.row_text(2).substr(3, 4), "text") << "the cells stay";
  sim.graphics_clear();
  EXPECT_FALSE(sim.pixel(639, 199));
  EXPECT_EQ(sim.graphics_row_text(0), std::string(80, ' '));
  const auto pixels = sim.events_of(SimEventKind::pixel);
  // One call came before the mode switch, four were inside the page and three outside it. Entry 1
  // is thus the call for 639, 199.
  ASSERT_EQ(pixels.size(), 8u) << "every call, inside the page or not";
  EXPECT_EQ(pixels[1], (SimEvent{0, SimEventKind::pixel, 1, 639, 199}));
  // The switch of mode cleared the page as well, but it is not recorded as a graphics_clear.
  EXPECT_EQ(sim.events_of(SimEventKind::graphics_clear).size(), 1u);
}

TEST(SimMachine, KeepsEverySignalScheduledAndRecordsSilenceAndNoiseWithTheirTimes) {
  SimMachine sim;
  KeyedSignal signal;
  signal.start = ms(900);
  // Marks count from the signal's start, so the last one ends at 900 + 300 = 1200 ms.
  signal.marks = {{0, ms(60)}, {ms(120), ms(300)}};
  signal.frequency_hz = 750;
  signal.level_db = -6;
  sim.wait_until(ms(100));
  sim.signal_schedule(signal);
  sim.band_noise_set(-24.5);
  sim.wait_until(ms(200));
  sim.signals_silence();
  sim.band_noise_set(std::nullopt);
  // Silencing stops the sound but does not take the signal off the list.
  ASSERT_EQ(sim.signals().size(), 1u);
  EXPECT_EQ(sim.signals()[0], signal);
  EXPECT_EQ(sim.signals()[0].end(), ms(1200));
  // The signal is recorded at 100 ms, when it was scheduled, not at its start. Noise is recorded
  // with a 1 for on and its level in hundredths of a dB, so -24.5 becomes -2450; switching it off
  // gives two zeros.
  const std::vector<SimEvent> expected = {
      {ms(100), SimEventKind::signal, 0, 0, 0},
      {ms(100), SimEventKind::band_noise, 0, 1, -2450},
      {ms(200), SimEventKind::signals_silenced, 0, 0, 0},
      {ms(200), SimEventKind::band_noise, 0, 0, 0},
  };
  EXPECT_EQ(sim.events(), expected);
  EXPECT_FALSE(sim.band_noise());
  EXPECT_EQ(sim.sound_output(), SoundOutput::playing);
  sim.sound_output_set(SoundOutput::unavailable);
  EXPECT_FALSE(sound_heard(sim.sound_output()));
}

}  // namespace
}  // namespace beeplo::platform
