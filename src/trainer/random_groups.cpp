#include "trainer/random_groups.h"

#include <array>
#include <span>
#include <string_view>

#include "machine/hooks.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/toolkit_state.h"
#include "screen/window.h"
#include "trainer/course_storage.h"
#include "trainer/trainer_state.h"

namespace beeplo {

namespace {

constexpr std::uint8_t blank = 0x20;
constexpr std::uint8_t carriage_return = 0x0D;
constexpr std::uint8_t line_feed = 0x0A;

constexpr int fill_limit = 3900;  // a new line is begun below it
constexpr int line_columns = 78;  // a line ends once its groups reach it
constexpr int group_length = 5;
constexpr int alphabet_most = 50;
constexpr std::uint16_t creating_ticks = 20;

// A draw's low 8 bits, drawn again until they lie from `low` to `high`, so
// that every value of the range is as likely.
int draw_from(int low, int high) {
  for (;;) {
    const int value = random_draw() & 0xFF;
    if (value >= low && value <= high) return value;
  }
}

// One character of a group: from the typed alphabet, or a letter (in lower
// case) or a figure.
std::uint8_t group_character(std::span<const std::uint8_t> alphabet) {
  if (!alphabet.empty()) {
    return alphabet[static_cast<std::size_t>(draw_from(0, static_cast<int>(alphabet.size()) - 1))];
  }
  int value = '@';
  while (value >= 0x3A && value <= 0x40) value = draw_from('0', 'Z');  // not ':' to '@'
  return static_cast<std::uint8_t>(value >= 'A' ? value | 0x20 : value);
}

bool is_yes_or_no(std::uint16_t key) {
  return key == 'y' || key == 'Y' || key == 'n' || key == 'N';
}

}  // namespace

// Lines of groups up to the line begun last below 3900 characters, then
// the NUL. The longest line, 86 characters and CR LF, puts the NUL at 3987
// at most, below text_buffer_fill_end.
void random_groups_fill(std::span<const std::uint8_t> alphabet, bool random_lengths) {
  std::array<std::uint8_t, text_buffer_size>& text = trainer.text_buffer;
  std::size_t i = 0;
  while (i < fill_limit) {
    int columns = 0;
    while (columns < line_columns) {
      const int n = random_lengths ? draw_from(2, 9) : group_length;
      for (int k = 0; k < n; ++k) text[i++] = group_character(alphabet);
      text[i++] = blank;
      columns += n + 1;
    }
    text[i - 1] = carriage_return;  // over the blank after the last group
    text[i++] = line_feed;
  }
  text[i] = 0;
}

void random_seed(std::uint16_t seed) { trainer.random_state = seed; }

std::uint16_t random_draw() {
  trainer.random_state = trainer.random_state * 214013U + 2531011U;
  return static_cast<std::uint16_t>((trainer.random_state >> 16) & 0x7FFF);
}

void random_groups() {
  window_open(3, 5, 76, 12, attribute_normal, attribute_normal);
  screen_write(8, 17, attribute_normal, "* CREATE RANDOM * - Empty Input = Letters/Figures");
  const int alphabet_length = line_prompt(10, 7, alphabet_most, "random: ");
  window_close();

  window_open(3, 5, 76, 12, attribute_normal, attribute_normal);
  screen_write(8, 31, attribute_normal, "* CREATE RANDOM *");
  screen_write(10, 28, attribute_normal, "Random Group Length y/n");
  std::uint16_t answer = 0;
  while (!is_yes_or_no(answer)) answer = key_wait();  // Escape too is no answer
  window_close();

  window_open(20, 6, 60, 10, attribute_normal, attribute_inverse);
  screen_write(9, 34, attribute_normal, "CREATING RANDOM");
  const auto alphabet = std::span<const std::uint8_t>(toolkit.line_buffer.text)
                            .first(static_cast<std::size_t>(alphabet_length));
  random_groups_fill(alphabet, answer == 'y' || answer == 'Y');
  course_load();
  trainer.practice_lesson = static_cast<std::uint16_t>(trainer.course.lesson_of(
      std::string_view(reinterpret_cast<const char*>(alphabet.data()), alphabet.size())));
  tick_delay(creating_ticks);
  window_close();
}

}  // namespace beeplo
