// A practice text file of any bytes, loaded through the disk menu's
// "File to Buffer" as the operator does it.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "checks.h"
#include "platform/sim/sim_machine.h"
#include "shell/program_state.h"
#include "trainer/disk_menu.h"
#include "trainer/trainer_state.h"

namespace beeplo::fuzz {

namespace {

// A machine whose one file holds the fuzzer's bytes; the program reads it
// as it reads a real one: from its start, into the room it gives.
class OneFileMachine : public platform::SimMachine {
 public:
  explicit OneFileMachine(Bytes file) : file_(file) {}
  std::optional<FileRead> named_file_read(std::string_view, std::span<std::uint8_t> into) override {
    ++reads_;
    const std::size_t n = std::min(into.size(), file_.size());
    std::copy_n(file_.begin(), n, into.begin());
    return FileRead{n, false};
  }
  int reads_ = 0;

 private:
  Bytes file_;
};

// The text as the DOS translation reads it: CR LF as LF, up to a Ctrl-Z or
// the end, at most 3900 characters.
std::vector<std::uint8_t> translated(Bytes file) {
  std::vector<std::uint8_t> text;
  for (std::size_t i = 0; i < file.size() && text.size() < 3900 && file[i] != 0x1A; ++i) {
    if (file[i] == 0x0D && i + 1 < file.size() && file[i + 1] == 0x0A) {
      text.push_back(0x0A);
      ++i;
    } else {
      text.push_back(file[i]);
    }
  }
  return text;
}

}  // namespace

void practice_text_reader_check(Bytes data) {
  program_state_reset();
  OneFileMachine sim(data);
  // The text a file replaces: filler up to where the buffer's zeros begin.
  std::fill_n(trainer.text_buffer.begin(), text_buffer_fill_end, 'Q');
  sim.type_text_at(0, "TEXT.TXT\r", 1'000'000);
  file_to_buffer();
  check(sim.reads_ == 1, "the file is read once");

  const std::vector<std::uint8_t> expected = translated(data);
  const auto& buffer = trainer.text_buffer;
  check(std::equal(expected.begin(), expected.end(), buffer.begin()),
        "the buffer holds the text as translated");
  check(buffer[expected.size()] == 0, "the text is ended by NUL");
  check(std::all_of(buffer.begin() + text_buffer_fill_end, buffer.end(),
                    [](std::uint8_t b) { return b == 0; }),
        "the buffer's last bytes stay 0");
}

}  // namespace beeplo::fuzz
