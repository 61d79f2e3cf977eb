/*
 * Swaps the program's handlers into the hooked interrupt vectors, puts the saved ones back, and
 * times waits by a countdown that the tick handlers lower. hooks_install must come before
 * hooks_remove, since removal writes back what installation saved. A delay without hooks puts up a
 * temporary tick handler for its own length; the calibration does so in either case.
 */
#include "machine/hooks.h"

#include "interrupt/interrupt_state.h"
#include "machine/loop_timing.h"

namespace beeplo {

namespace {

using platform::InterruptHandler;
using platform::Vector;

// Divide faults, Print Screen and Ctrl-C / Ctrl-Break do nothing while the
// program runs; a critical error goes back to the failing call as an error.
void divide_error_handler() {}
void print_screen_handler() {}
void break_handler() {}
void critical_error_handler() {}

InterruptHandler program_handler(Vector v, InterruptHandler keyboard_handler) {
  switch (v) {
    case Vector::divide_error:
      return divide_error_handler;
    case Vector::print_screen:
      return print_screen_handler;
    case Vector::keyboard:
      return keyboard_handler;
    case Vector::user_tick:
      return tick_handler;
    case Vector::ctrl_break:
      return break_handler;
    case Vector::critical_error:
      return critical_error_handler;
  }
  return nullptr;
}

void delay_handler_install() {
  platform::Machine& m = platform::machine();
  interrupts.delay_saved_vector = m.vector(Vector::user_tick);
  platform::InterruptsDisabled disabled;
  m.vector_set(Vector::user_tick, delay_tick_handler);
}

void delay_handler_remove() {
  platform::InterruptsDisabled disabled;
  platform::machine().vector_set(Vector::user_tick, interrupts.delay_saved_vector);
}

// The temporary tick handler for the length of a wait; it goes also when
// the wait is cut short by a shutdown.
class DelayTickHandler {
 public:
  explicit DelayTickHandler(bool wanted) : installed_(wanted) {
    if (installed_) delay_handler_install();
  }
  ~DelayTickHandler() {
    if (installed_) delay_handler_remove();
  }
  DelayTickHandler(const DelayTickHandler&) = delete;
  DelayTickHandler& operator=(const DelayTickHandler&) = delete;

 private:
  bool installed_;
};

}  // namespace

void hooks_install(InterruptHandler keyboard_handler) {
  interrupts.hooks_installed = 1;
  interrupts.last_key = 0;
  interrupts.last_function_key = 0;
  platform::Machine& m = platform::machine();
  for (std::size_t i = 0; i < platform::hooked_vectors.size(); ++i) {
    const Vector v = platform::hooked_vectors[i];
    // Slot i belongs to hooked_vectors[i]; hooks_remove relies on the same order.
    interrupts.saved_vectors[i] = m.vector(v);
    platform::InterruptsDisabled disabled;
    m.vector_set(v, program_handler(v, keyboard_handler));
  }
}

void hooks_remove() {
  interrupts.hooks_installed = 0;
  interrupts.edit_capture = 0;
  platform::Machine& m = platform::machine();
  for (std::size_t i = 0; i < platform::hooked_vectors.size(); ++i) {
    platform::InterruptsDisabled disabled;
    m.vector_set(platform::hooked_vectors[i], interrupts.saved_vectors[i]);
  }
}

void tick_handler() {
  interrupts.tick_countdown.fetch_sub(1);
  // The handler that was there before still gets its tick; a null one is skipped.
  if (InterruptHandler previous = saved_vector(Vector::user_tick)) previous();
}

void delay_tick_handler() { interrupts.tick_countdown.fetch_sub(1); }

void tick_delay(std::uint16_t ticks) {
  // With the hooks in, tick_handler already lowers the countdown, so nothing is put over it.
  const DelayTickHandler handler(interrupts.hooks_installed != 1);
  // The wait ends at 5, not 0: 3 ticks count 8, 7, 6, 5 and stop on the third. Zero ticks return
  // at once; above 65530 the sum no longer fits 16 bits.
  interrupts.tick_countdown = static_cast<std::uint16_t>(ticks + 5);
  while (interrupts.tick_countdown > 5) platform::machine().idle_wait();
}

std::uint16_t calibrate_loop(std::uint16_t ticks) {
  const DelayTickHandler handler(true);
  interrupts.tick_countdown = static_cast<std::uint16_t>(ticks + 5);
  std::uint16_t count = 0;
  // The loop under way when the last tick falls counts too, so the result is at least 1.
  do {
    ++count;
    busy_loop(calibration_loop_steps, LoopStep::calibration);
  } while (interrupts.tick_countdown > 5);
  return count;
}

}  // namespace beeplo
