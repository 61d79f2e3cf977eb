/*
 * Checks how the program takes over the PC's interrupt vectors and hands them back, and the
 * tick-timed waits that depend on this. Interrupts, keys and probes are scheduled on a simulated
 * machine and fire as its clock moves, either through wait_until or inside the wait under test.
 * Handlers and tests share the global interrupts, so a test sets a field there and watches a
 * handler act on it. Each test that installs the hooks removes them again before it ends.
 */
#include "machine/hooks.h"

#include "interrupt/interrupt_state.h"
#include "machine/loop_timing.h"
#include "platform/pc_keys.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "shell/program_state.h"
#include "support/program_test.h"

namespace beeplo {
namespace {

using platform::SimEventKind;
using platform::Vector;
using testing::ms;

const platform::Nanoseconds tick = platform::tick_time_ns(1);

class HooksTest : public testing::ProgramTest {};

// The bodies are empty because only the addresses matter: the tests look for them in the vector
// table.
void marker_a() {}
void marker_b() {}

TEST_F(HooksTest, RemoveGivesBackExactlyWhatInstallFound) {
  // Vectors as some other program might have left them.
  sim.vector_set(Vector::print_screen, marker_a);
  sim.vector_set(Vector::user_tick, marker_b);
  // Taken before the install, so it holds the two markers as well as whatever the other hooked
  // vectors contained. Its size has to agree with platform::hooked_vectors, which the loops index
  // up to found.size().
  std::array<platform::InterruptHandler, 6> found{};
  for (std::size_t i = 0; i < found.size(); ++i) found[i] = sim.vector(platform::hooked_vectors[i]);

  hooks_install(keyboard_handler);
  EXPECT_EQ(interrupts.hooks_installed, 1);
  EXPECT_EQ(sim.vector(Vector::keyboard), keyboard_handler);
  EXPECT_EQ(sim.vector(Vector::user_tick), tick_handler);
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_NE(sim.vector(platform::hooked_vectors[i]), found[i]) << i;
    EXPECT_EQ(saved_vector(platform::hooked_vectors[i]), found[i]) << i;
  }
  // Set by hand so that the check after hooks_remove shows the flag being cleared, not merely
  // never set.
  interrupts.edit_capture = 1;
  hooks_remove();
  EXPECT_EQ(interrupts.hooks_installed, 0);
  EXPECT_EQ(interrupts.edit_capture, 0);
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(sim.vector(platform::hooked_vectors[i]), found[i]) << i;
  }
}

TEST_F(HooksTest, BreaksPrintScreenAndDivideFaultsDoNothingWhileHooked) {
  sim.interrupt_at(ms(10), Vector::ctrl_break);
  sim.interrupt_at(ms(10), Vector::print_screen);
  sim.interrupt_at(ms(10), Vector::divide_error);
  sim.interrupt_at(ms(10), Vector::critical_error);
  // The one break that comes after hooks_remove, at 30 ms. It reaches the system's routine and is
  // recorded, which shows that the empty list at 20 ms is the hooks' doing.
  sim.interrupt_at(ms(30), Vector::ctrl_break);
  hooks_install(keyboard_handler);
  sim.wait_until(ms(20));
  EXPECT_TRUE(sim.events_of(SimEventKind::system_interrupt).empty());
  hooks_remove();
  sim.wait_until(ms(40));
  ASSERT_EQ(sim.events_of(SimEventKind::system_interrupt).size(), 1u);
  EXPECT_EQ(sim.events_of(SimEventKind::system_interrupt)[0].value, 0x23);
}

TEST_F(HooksTest, TickHandlerCountsDownAndChainsToTheSavedRoutine) {
  interrupts.last_key = 7;
  interrupts.last_function_key = 3;
  hooks_install(keyboard_handler);
  EXPECT_EQ(interrupts.last_key, 0);
  EXPECT_EQ(interrupts.last_function_key, 0);
  // Two ticks take 3 to 1. The third makes it 0 and the fourth wraps the 16-bit counter to 0xFFFF,
  // so code that waits for zero has one tick in which to see it.
  interrupts.tick_countdown = 3;
  sim.wait_until(tick * 2);
  EXPECT_EQ(interrupts.tick_countdown, 1);
  sim.wait_until(tick * 4);
  EXPECT_EQ(interrupts.tick_countdown, 0xFFFF) << "the counter wraps";
  EXPECT_EQ(sim.system_ticks(), 4u) << "every tick goes on to the system's routine";
  hooks_remove();
  // The temporary handler of a wait without hooks does not chain.
  tick_delay(5);
  EXPECT_EQ(sim.system_ticks(), 4u);
}

TEST_F(HooksTest, TickDelayLastsUpToItsTicks) {
  struct Case {
    platform::Nanoseconds start;
    std::uint16_t ticks;
    platform::Nanoseconds end;
  };
  const Case cases[] = {
      {ms(10), 0, ms(10)},                             // returns at once
      {ms(10), 1, platform::tick_time_ns(1)},          // at the next tick
      {ms(54), 1, platform::tick_time_ns(1)},          // almost at once
      {ms(10), 5, platform::tick_time_ns(5)},          // about 0.27 s
      {ms(10), 20, platform::tick_time_ns(20)},        // about 1.1 s
      {ms(10), 65531, ms(10)},                         // 65531 + 5 wraps: at once
      {ms(10), 65530, platform::tick_time_ns(65530)},  // the largest that waits
  };
  for (const Case& c : cases) {
    program_state_reset();
    // tick_delay takes no machine, so the check on m.now() relies on the newly built m being the
    // one it runs on. A new machine per case also starts the clock at zero, which the absolute end
    // times need.
    platform::SimMachine m;
    // The longest case, 65530 ticks of about 55 ms, lasts almost an hour of simulated time, so the
    // limit is set to two.
    m.idle_limit_set(testing::seconds(7200));
    m.wait_until(c.start);
    tick_delay(c.ticks);
    EXPECT_EQ(m.now(), c.end) << c.ticks << " ticks";
  }
}

TEST_F(HooksTest, TickDelayWithoutHooksBringsItsOwnHandlerAndPutsTheVectorBack) {
  sim.vector_set(Vector::user_tick, marker_a);
  // Starts as null so that a probe that never ran fails the comparison. The probe at 100 ms falls
  // well inside the five ticks, which end at about 275 ms.
  platform::InterruptHandler during = nullptr;
  sim.probe_at(ms(100), [&] { during = sim.vector(Vector::user_tick); });
  tick_delay(5);
  EXPECT_EQ(during, delay_tick_handler);
  EXPECT_EQ(sim.vector(Vector::user_tick), marker_a);

  hooks_install(keyboard_handler);
  sim.probe_at(sim.now() + ms(100), [&] { during = sim.vector(Vector::user_tick); });
  tick_delay(5);
  EXPECT_EQ(during, tick_handler) << "with the hooks in, vector 1Ch is left alone";
  EXPECT_EQ(sim.vector(Vector::user_tick), tick_handler);
  hooks_remove();
}

TEST_F(HooksTest, CalibrationCountsAbout380LoopsOver84TicksWithItsOwnTickHandler) {
  screen_clear(0x07);
  const auto before = sim.row_text(7);
  platform::InterruptHandler during = nullptr;
  // 84 ticks last about 4.6 s, so 2 s is in the middle of the calibration. Unlike tick_delay, it
  // replaces the tick handler even while the hooks are in.
  sim.probe_at(ms(2000), [&] { during = sim.vector(Vector::user_tick); });
  hooks_install(keyboard_handler);  // the calibration brings its own handler regardless
  const std::uint16_t count = calibrate_loop(calibration_ticks);
  hooks_remove();
  EXPECT_GE(count, 376);
  EXPECT_LE(count, 381);
  EXPECT_EQ(during, delay_tick_handler);
  EXPECT_GE(sim.now(), platform::tick_time_ns(83));
  // The upper bound leaves room past tick 84 for calibration_loop_steps further steps, since a
  // loop is not cut short by the tick.
  EXPECT_LE(sim.now(), platform::tick_time_ns(84) +
                           static_cast<platform::Nanoseconds>(calibration_loop_steps *
                                                              loop_step_ns(LoopStep::calibration)));
  EXPECT_EQ(sim.row_text(7), before) << "the calibration draws nothing itself";
}

TEST_F(HooksTest, KeyboardHandlerDropsCtrlNumLockAndEscOnlyDuringALinePrompt) {
  hooks_install(keyboard_handler);
  using namespace platform;
  const KeyEvent keys[] = {
      {scan::ctrl, 0},                 // dropped
      {scan::num_lock, 0},             // dropped
      character_key('a'),              // passed on
      character_key(0x1B),             // Esc: passed on
      {scan::ctrl | scan::release, 0}  // releases are not dropped
  };
  Nanoseconds t = ms(1);
  for (const KeyEvent& k : keys) sim.key_at(t += ms(1), k);
  sim.wait_until(ms(20));
  EXPECT_EQ(sim.console_read(), 'a');
  EXPECT_EQ(sim.console_read(), 0x1B);
  EXPECT_FALSE(sim.console_char_waiting());

  // Only Esc depends on this flag; Ctrl and Num Lock were dropped above without it. Reading 'b'
  // first proves that the Esc sent 1 ms earlier never reached the console queue.
  interrupts.line_prompt_active = 1;
  sim.key_at(ms(30), character_key(0x1B));
  sim.key_at(ms(31), character_key('b'));
  sim.wait_until(ms(40));
  EXPECT_EQ(sim.console_read(), 'b') << "Esc was dropped while a line is typed";
  EXPECT_FALSE(sim.console_char_waiting());
  hooks_remove();
}

}  // namespace
}  // namespace beeplo
