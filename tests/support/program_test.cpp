#include "support/program_test.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "interrupt/interrupt_state.h"
#include "morse/sender.h"
#include "screen/keyboard.h"
#include "screen/menu.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "settings/settings.h"
#include "trainer/random_groups.h"

namespace beeplo::testing {

void program_globals_reset() {
  settings.reset();
  screen_segment = segment_colour_text;
  window_state = {};
  window_save_area.fill(0);
  interrupts.reset();
  line_buffer = {};
  hotkey_slots.fill(0);
  bar_save_area.fill(0);
  random_state = 0;
  extra_space = 0;
  pending_key = 0;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "beeplo-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void file_write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace beeplo::testing
