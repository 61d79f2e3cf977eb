// The program with a practice text, for the end-to-end tests of the send
// practice: `send_practice_probe TEXT_FILE [beeplo's options]` puts the
// file's bytes into the practice text and then runs the program as beeplo
// does. The program offers no way to fill the text before it starts; this
// probe is the tests' own.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/linux/linux_main.h"
#include "shell/lifecycle.h"
#include "trainer/trainer_state.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return 2;
  const std::vector<char> text((std::istreambuf_iterator<char>(in)), {});
  // The fillers' limit, so that the array ends in zeros as the program's
  // own fillers leave it.
  const std::size_t length = std::min(text.size(), beeplo::text_buffer_fill_end - 1);
  std::copy_n(text.begin(), length, beeplo::trainer.text_buffer.begin());
  beeplo::trainer.text_buffer[length] = 0;
  argv[1] = argv[0];
  return beeplo::platform::linux_main(argc - 1, argv + 1, beeplo::program_run);
}
