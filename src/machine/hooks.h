// Interrupt hooks, timer-tick delays and the busy-loop calibration.
//
// While the program runs it takes six interrupt vectors over and gives back
// exactly what was there at exit. The tick drives tick_countdown, from which
// tick_delay makes delays in whole timer ticks (about 54.9 ms each).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/machine.h"

namespace beeplo {

// 1 while the program's handlers are installed.
extern std::atomic<std::uint8_t> hooks_installed;
// Counted down by one at every timer tick by whichever tick handler is in.
extern std::atomic<std::uint16_t> tick_countdown;

void hooks_install();
void hooks_remove();
// The routine a hooked vector held before hooks_install.
platform::InterruptHandler saved_vector(platform::Vector v);

// Waits until the ticks-th tick from now (ticks - 1 to ticks tick periods).
void tick_delay(std::uint16_t ticks);
// Counts 5000-step busy loops over ticks timer ticks, showing a message
// window meanwhile; the count becomes loop_speed.
std::uint16_t calibrate_loop(std::uint16_t ticks);

// The tick handler while the hooks are installed, and the temporary one of
// waits without them.
void tick_handler();
void delay_tick_handler();

}  // namespace beeplo
