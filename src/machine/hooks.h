// Interrupt hooks, timer-tick delays and the busy-loop calibration.
//
// While the program runs it takes six interrupt vectors over and gives back
// exactly what was there at exit. The tick drives interrupts.tick_countdown,
// from which tick_delay makes delays in whole timer ticks (about 54.9 ms
// each). The state these share with the handlers is the interrupt-level
// state (interrupt/interrupt_state.h).
#pragma once

#include <cstdint>

#include "machine/loop_timing.h"
#include "platform/machine.h"

namespace beeplo {

// Takes the six vectors over; the keyboard vector gets `keyboard_handler`
// (the screen toolkit's), which chains through its saved vector.
void hooks_install(platform::InterruptHandler keyboard_handler);
void hooks_remove();

// Waits until the ticks-th tick from now (ticks - 1 to ticks tick periods).
void tick_delay(std::uint16_t ticks);
// Counts busy loops of calibration_loop_steps steps over `ticks` timer
// ticks; the count becomes loop_speed. Draws nothing: the caller shows the
// operator what is going on.
std::uint16_t calibrate_loop(std::uint16_t ticks);

// The tick handler while the hooks are installed, and the temporary one of
// waits without them.
void tick_handler();
void delay_tick_handler();

}  // namespace beeplo
