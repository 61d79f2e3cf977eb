#include "machine/hooks.h"

#include <array>

#include "machine/loop_timing.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace beeplo {

std::atomic<std::uint8_t> hooks_installed{0};
std::atomic<std::uint16_t> tick_countdown{0};

namespace {

using platform::InterruptHandler;
using platform::Vector;

// Divide faults, Print Screen and Ctrl-C / Ctrl-Break do nothing while the
// program runs; a critical error goes back to the failing call as an error.
void divide_error_handler() {}
void print_screen_handler() {}
void break_handler() {}
void critical_error_handler() {}

InterruptHandler program_handler(Vector v) {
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

std::array<InterruptHandler, platform::hooked_vectors.size()> saved_vectors{};
InterruptHandler delay_saved_vector = nullptr;

std::size_t slot_of(Vector v) {
  for (std::size_t i = 0; i < platform::hooked_vectors.size(); ++i) {
    if (platform::hooked_vectors[i] == v) return i;
  }
  return 0;
}

void delay_handler_install() {
  platform::Machine& m = platform::machine();
  delay_saved_vector = m.vector(Vector::user_tick);
  platform::InterruptsDisabled disabled;
  m.vector_set(Vector::user_tick, delay_tick_handler);
}

void delay_handler_remove() {
  platform::InterruptsDisabled disabled;
  platform::machine().vector_set(Vector::user_tick, delay_saved_vector);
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

InterruptHandler saved_vector(Vector v) { return saved_vectors[slot_of(v)]; }

void hooks_install() {
  hooks_installed = 1;
  last_key = 0;
  last_function_key = 0;
  platform::Machine& m = platform::machine();
  for (std::size_t i = 0; i < platform::hooked_vectors.size(); ++i) {
    const Vector v = platform::hooked_vectors[i];
    saved_vectors[i] = m.vector(v);
    platform::InterruptsDisabled disabled;
    m.vector_set(v, program_handler(v));
  }
}

void hooks_remove() {
  hooks_installed = 0;
  edit_capture = 0;
  platform::Machine& m = platform::machine();
  for (std::size_t i = 0; i < platform::hooked_vectors.size(); ++i) {
    platform::InterruptsDisabled disabled;
    m.vector_set(platform::hooked_vectors[i], saved_vectors[i]);
  }
}

void tick_handler() {
  tick_countdown.fetch_sub(1);
  if (InterruptHandler previous = saved_vector(Vector::user_tick)) previous();
}

void delay_tick_handler() { tick_countdown.fetch_sub(1); }

void tick_delay(std::uint16_t ticks) {
  const DelayTickHandler handler(hooks_installed != 1);
  tick_countdown = static_cast<std::uint16_t>(ticks + 5);
  while (tick_countdown > 5) platform::machine().idle_wait();
}

std::uint16_t calibrate_loop(std::uint16_t ticks) {
  window_open(20, 5, 59, 9, attribute_normal, attribute_inverse);
  screen_write(8, 25, attribute_normal, "* * CALCULATING  CLOCK SPEED * *");
  std::uint16_t count = 0;
  {
    const DelayTickHandler handler(true);
    tick_countdown = static_cast<std::uint16_t>(ticks + 5);
    do {
      ++count;
      busy_loop(5000, LoopStep::calibration);
    } while (tick_countdown > 5);
  }
  window_close();
  return count;
}

}  // namespace beeplo
