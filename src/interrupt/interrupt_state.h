// The interrupt-level state: what the main flow shares with the program's
// two interrupt routines (the keyboard handler and the tick handler), and
// the vectors that the hooks took over.
//
// It is the bottom of the program's libraries, so that the screen toolkit's
// keyboard handler and the machine interface's hooks and tick delays reach
// it without reaching each other. A handler runs in whichever thread
// delivers its interrupt, holding the interrupt lock: every field a handler
// touches while the main flow runs is atomic, and where the main flow takes
// a value and clears it, it does so as one step under the lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/machine.h"

namespace beeplo {

struct InterruptState {
  // ---- The keyboard handler and the key readers.
  // 1 while the edit pane has the keyboard (capture mode).
  std::atomic<std::uint8_t> edit_capture{0};
  // 1 only while line_prompt waits for the line (the handler drops Esc).
  std::atomic<std::uint8_t> line_prompt_active{0};
  // Capture mode's one-key slot: the key code taken at the handler's last
  // run (0 when that run found none), and the number of the last F-key it
  // saw.
  std::atomic<std::uint8_t> last_key{0};
  std::atomic<std::uint8_t> last_function_key{0};
  // The machine's number of the key in the slot (Machine::keys_stored()
  // when it came): a wait for a key drops it only as type-ahead.
  std::atomic<std::uint64_t> last_key_number{0};

  // ---- The tick handlers.
  // Counted down by one at every timer tick by whichever tick handler is in.
  std::atomic<std::uint16_t> tick_countdown{0};

  // ---- The hooks.
  // 1 while the program's handlers are installed.
  std::atomic<std::uint8_t> hooks_installed{0};
  // What each hooked vector held before hooks_install, in the order of
  // platform::hooked_vectors. Written before the vector is taken over, so a
  // handler that chains through its slot always finds it filled.
  std::array<platform::InterruptHandler, platform::hooked_vectors.size()> saved_vectors{};
  // Vector 1Ch as a wait without the hooks found it.
  platform::InterruptHandler delay_saved_vector = nullptr;

  // Back to the values at program load. Only while no interrupt can come
  // (the test fixture, between tests).
  void reset();
};

extern InterruptState interrupts;

// The routine a hooked vector held before hooks_install.
platform::InterruptHandler saved_vector(platform::Vector v);

}  // namespace beeplo
