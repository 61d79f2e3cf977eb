/*
 * Changes the global state of the program's subsystems, partly by direct assignment and partly
 * through calls such as window_open and busy_loop, then calls program_state_reset once and
 * compares the fields with their values at load.
 */
#include "shell/program_state.h"

#include "interrupt/interrupt_state.h"
#include "machine/hooks.h"
#include "machine/loop_timing.h"
#include "machine/machine_interface_state.h"
#include "morse/morse_state.h"
#include "platform/sim/sim_machine.h"
#include "screen/keyboard.h"
#include "screen/menu.h"
#include "screen/toolkit_state.h"
#include "screen/window.h"
#include "settings/settings.h"
#include "support/program_test.h"
#include "telegraph/telegraph_state.h"
#include "trainer/random_groups.h"
#include "trainer/trainer_state.h"

namespace beeplo {
namespace {

// A run leaves something in every subsystem's state, also what the program
// keeps only in passing (the timing model's chained deadline, the hooks'
// saved vectors); the one reset takes all of it back to the values at load.
TEST(ProgramState, OneResetPutsEverySubsystemBackAsAtLoad) {
  {
    // The machine lives only inside this block, so the reset runs after it is gone and has to work
    // on the globals alone.
    platform::SimMachine sim;
    settings.loop_speed = 1;
    settings.settings_faults = 2;
    settings.settings_path = "/somewhere/BEEPLO.INI";
    // No hooks_remove follows, so the reset has to clear the installed count and the saved vectors
    // itself.
    hooks_install(keyboard_handler);
    interrupts.edit_capture = 1;
    interrupts.line_prompt_active = 1;
    interrupts.last_key = 'a';
    interrupts.last_function_key = 3;
    interrupts.tick_countdown = 9;
    window_open(10, 5, 30, 9, 0x07, 0x70);
    menu_hotkey_put(1, "^A~");
    toolkit.line_buffer.count = 4;
    toolkit.screen_segment = segment_monochrome_text;
    busy_loop(10, LoopStep::countdown);
    morse.extra_space = 4;
    morse.pending_key = 27;
    random_seed(99);
    telegraph.idle_count = 200;
  }
  program_state_reset();

  // The cast limits the comparison to the stored record; the fault count and the path lie outside
  // it and are checked on their own.
  EXPECT_EQ(static_cast<const SettingsRecord&>(settings), settings_initial_values);
  EXPECT_EQ(settings.settings_faults, 0);
  EXPECT_EQ(settings.settings_path, "a:");
  EXPECT_EQ(interrupts.hooks_installed, 0);
  for (const platform::InterruptHandler saved : interrupts.saved_vectors) {
    EXPECT_EQ(saved, nullptr);
  }
  EXPECT_EQ(interrupts.edit_capture, 0);
  EXPECT_EQ(interrupts.line_prompt_active, 0);
  EXPECT_EQ(interrupts.last_key, 0);
  EXPECT_EQ(interrupts.last_function_key, 0);
  EXPECT_EQ(interrupts.tick_countdown, 0);
  EXPECT_EQ(toolkit.window_state.origin, 0);
  EXPECT_EQ(toolkit.window_save_area[0], platform::Cell{});
  EXPECT_EQ(toolkit.hotkey_slots[0], 0);
  EXPECT_EQ(toolkit.line_buffer.count, 0);
  EXPECT_EQ(toolkit.screen_segment, segment_colour_text);
  // The value at load is -1, not 0, so a reset that merely zeroed the state would fail here, as it
  // would for the path "a:".
  EXPECT_EQ(machine_interface.last_deadline, -1);
  EXPECT_EQ(morse.extra_space, 0);
  EXPECT_EQ(morse.pending_key, 0);
  EXPECT_EQ(trainer.random_state, 0u);
  EXPECT_EQ(telegraph.idle_count, 0);
}

}  // namespace
}  // namespace beeplo
