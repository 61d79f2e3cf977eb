#include "morse/tables.h"

namespace beeplo {

namespace {

constexpr std::size_t no_character_index = morse_table.size() - 1;

// Every code occurs once, so each maps back to one character.
constexpr bool codes_unique() {
  for (std::size_t i = 0; i < morse_table.size(); ++i) {
    for (std::size_t j = i + 1; j < morse_table.size(); ++j) {
      if (morse_table[i] == morse_table[j]) return false;
    }
  }
  return true;
}
static_assert(codes_unique());
static_assert(morse_table_first + morse_table.size() - 1 == morse_table_last);

template <std::size_t n>
std::uint8_t item_value(const std::array<std::uint8_t, n>& table, int item) {
  // Items outside the menu cannot be chosen; read them as the nearest one
  // rather than outside the table.
  if (item < 1) item = 1;
  if (item > static_cast<int>(n)) item = static_cast<int>(n);
  return table[static_cast<std::size_t>(item - 1)];
}

}  // namespace

std::uint8_t morse_code_of(std::uint8_t character) {
  if (character < morse_table_first || character > morse_table_last) return 0;
  return morse_table[character - morse_table_first];
}

std::size_t morse_table_search(std::uint8_t code) {
  std::size_t i = 0;
  while (i < no_character_index && morse_table[i] != code) ++i;
  return i;
}

std::uint8_t morse_character_of(std::uint8_t code) {
  const std::size_t i = morse_table_search(code);
  if (i == no_character_index) return 0;
  return static_cast<std::uint8_t>(morse_table_first + i);
}

std::uint8_t send_speed_value(int item) { return item_value(send_speed_table, item); }
std::uint8_t receive_speed_value(int item) { return item_value(receive_speed_table, item); }
std::uint8_t telegraph_speed_value(int item) { return item_value(telegraph_speed_table, item); }

}  // namespace beeplo
