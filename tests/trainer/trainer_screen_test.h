// The trainer's screens as the trainer menu runs them: a fresh simulated
// machine with the screen and the hooks taken over, keys scripted one
// after the other.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "machine/hooks.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "support/program_test.h"
#include "trainer/trainer_state.h"

namespace beeplo::testing {

class TrainerScreenTest : public ProgramTest {
 protected:
  TrainerScreenTest() {
    settings = settings_default_values;
    screen_init();
    hooks_install(keyboard_handler);
  }
  ~TrainerScreenTest() override { hooks_remove(); }

  // Key codes (an extended key as its scan code OR 0x80), 100 ms apart
  // after the last one scripted.
  void press(const std::vector<std::uint8_t>& keys) {
    for (const std::uint8_t k : keys) {
      at_ += ms(100);
      sim.key_code_at(at_, k);
    }
  }
  // Characters typed 50 ms apart, then Enter.
  void type_line(const std::string& text) {
    for (const char c : text) {
      at_ += ms(50);
      sim.type_at(at_, static_cast<std::uint8_t>(c));
    }
    press({key_enter});
  }
  // A look at the machine 50 ms after the last key scripted.
  void probe(std::function<void()> look) { sim.probe_at(at_ + ms(50), std::move(look)); }

  std::string text_at(int row, int column, std::size_t length) const {
    return sim.row_text(row).substr(static_cast<std::size_t>(column), length);
  }
  static std::string buffer_text() {
    return reinterpret_cast<const char*>(trainer.text_buffer.data());
  }
  static void buffer_fill(const std::string& text) {
    std::memcpy(trainer.text_buffer.data(), text.data(), text.size());
    trainer.text_buffer[text.size()] = 0;
  }

  platform::Nanoseconds at_ = 0;
};

}  // namespace beeplo::testing
