// The contest trainer's screens on the simulated machine: the program's
// screen and hooks taken over, TRAINERS.INI in a temporary folder, the
// lists named as the operator would name them, and an operator who listens
// to what is keyed (decoding it with the test kit) and types an answer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "support/program_test.h"
#include "testkit/key_timeline.h"

namespace beeplo::testing {

class ContestScreenTest : public ProgramTest {
 protected:
  ContestScreenTest();
  ~ContestScreenTest() override;

  // The call list holds these calls; the country list is missing (the
  // built-in table is in use) unless a test writes one.
  void calls_write(const std::vector<std::string>& calls);
  // TRAINERS.INI's text before the trainer starts.
  void trainer_file_write(const std::string& text);
  std::string trainer_file_text() const;

  // Keys by key code, each `spacing` after the one before, from `at_` on.
  void press(const std::vector<std::uint8_t>& keys, platform::Nanoseconds spacing = ms(100));
  void type(const std::string& text) {
    press(std::vector<std::uint8_t>(text.begin(), text.end()), ms(40));
  }
  void probe(std::function<void()> look) { sim.probe_at(at_ + ms(50), std::move(look)); }
  void wait(platform::Nanoseconds span) { at_ += span; }

  // The text of a 0-based row from a 0-based column, at most `length`
  // cells and not past the frame, trailing blanks cut.
  std::string text_at(int row, int column = 2, std::size_t length = 76) const;
  // Whether the screen shows a text anywhere.
  bool shows(const std::string& text) const;

  // The speaker's keying from `from` on, as key edges.
  std::vector<testkit::KeyEdge> speaker_edges(platform::Nanoseconds from = 0) const;
  // RTS of COM1 from `from` on, as key edges.
  std::vector<testkit::KeyEdge> rts_edges(platform::Nanoseconds from = 0) const;

  // The operator: from `from` on, every `period` it looks whether a text
  // keyed on the speaker has ended (the tone off for `pause`); then it
  // decodes it and types what `answer` gives for it (key codes, Enter
  // included), 40 ms apart. Listens until `until`.
  using Answer = std::function<std::string(const std::string& heard, int index)>;
  void operator_listens(platform::Nanoseconds from, platform::Nanoseconds until, Answer answer,
                        platform::Nanoseconds pause = ms(300));

  TempDir dir;
  platform::Nanoseconds at_ = 0;

 private:
  void listen_step(platform::Nanoseconds until, platform::Nanoseconds pause);
  Answer answer_;
  std::size_t heard_events_ = 0;
  int heard_count_ = 0;
  platform::Nanoseconds period_ = ms(50);
};

}  // namespace beeplo::testing
