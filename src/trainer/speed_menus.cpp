/*
 * Each dialog notes its current item, draws a column of labels in a window, lets the menu choose,
 * and stores the item with the values derived from it before closing the window. Items count from
 * 1 in the order of the labels. The menu's -1 is turned back into the noted item, so the
 * derivations never see it.
 */
#include "trainer/speed_menus.h"

#include <array>
#include <cstdint>

#include "morse/morse_state.h"
#include "morse/tables.h"
#include "screen/menu.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "settings/settings.h"
#include "trainer/trainer_state.h"

namespace beeplo {

namespace {

// The automatic receiving speed starts again from this unit.
constexpr std::uint16_t receive_unit_automatic = 17;

// The size comes from the table, so a surplus label fails to compile, but a missing one would
// silently be a null pointer. The order must follow the table's.
constexpr std::array<const char*, send_speed_table.size()> send_speed_labels = {
    " 6 wpm", " 8 wpm", "10 wpm", "12 wpm", "14 wpm", "16 wpm", "18 wpm", "20 wpm",
    "22 wpm", "24 wpm", "26 wpm", "28 wpm", "30 wpm", "35 wpm", "40 wpm", "45 wpm"};

constexpr std::array<const char*, receive_speed_table.size()> receive_speed_labels = {
    "^A~UTOMATIC", " 6- 8 wpm", " 8-12 wpm", "12-16 wpm", "16-20 wpm",
    "20-25 wpm",   "25-30 wpm", "30-35 wpm", "35-40 wpm", "40-45 wpm"};

constexpr std::array<const char*, 10> extra_space_labels = {
    "^0~ extra space", "^1~ extra space", "^2~ extra space", "^3~ extra space", "^4~ extra space",
    "^5~ extra space", "^6~ extra space", "^7~ extra space", "^8~ extra space", "^9~ extra space"};

// One labelled column: label i at row first_row + i.
template <std::size_t n>
void labels_write(int first_row, int column, const std::array<const char*, n>& labels) {
  for (std::size_t i = 0; i < n; ++i) {
    screen_write(first_row + static_cast<int>(i), column, attribute_normal, labels[i]);
  }
}

// The menu's result, or the item remembered when it was left with Escape.
std::uint16_t chosen(std::int16_t result, std::uint16_t remembered) {
  // -1 has to be caught before the cast, which would turn it into 65535.
  return result == -1 ? remembered : static_cast<std::uint16_t>(result);
}

}  // namespace

void send_speed_menu() {
  const std::uint16_t remembered = settings.send_speed_item;
  window_open(15, 2, 26, 21, attribute_normal, attribute_normal);
  labels_write(5, 19, send_speed_labels);
  menu_hotkeys_of(send_speed_labels);
  // The bar repeats the labels' layout: first row 5, column 19, 6 characters wide, 1 row apart, 16
  // items. A table of another size needs the 16 changed too.
  settings.send_speed_item =
      chosen(menu_select(5, 19, 6, 1, 16, settings.send_speed_item, attribute_inverse), remembered);
  settings.send_unit_factor = send_speed_value(settings.send_speed_item);
  window_close();
}

void receive_speed_menu() {
  const std::uint16_t remembered = settings.receive_speed_item;
  window_open(21, 5, 35, 18, attribute_normal, attribute_normal);
  labels_write(8, 25, receive_speed_labels);
  menu_hotkeys_of(receive_speed_labels);
  // The bar starts at column 24, one left of the labels, and is 11 wide, which leaves a blank on
  // each side of a 9-character label.
  settings.receive_speed_item = chosen(
      menu_select(8, 24, 11, 1, 10, settings.receive_speed_item, attribute_inverse), remembered);
  settings.receive_fixed_unit = receive_speed_value(settings.receive_speed_item);
  // A fixed unit of 0 marks automatic and stays in receive_fixed_unit; receive_unit must not take
  // that 0, so it gets the starting unit instead.
  settings.receive_unit =
      settings.receive_fixed_unit != 0 ? settings.receive_fixed_unit : receive_unit_automatic;
  window_close();
}

void extra_space_menu() {
  const std::uint16_t remembered = trainer.extra_space_item;
  window_open(15, 2, 34, 15, attribute_normal, attribute_normal);
  labels_write(5, 19, extra_space_labels);
  menu_hotkeys_of(extra_space_labels);
  trainer.extra_space_item = chosen(
      menu_select(5, 19, 13, 1, 10, trainer.extra_space_item, attribute_inverse), remembered);
  // The result is the digit in the label: item 1 gives 0, item 10 gives 9. An item of 0 would wrap
  // to 255.
  morse.extra_space = static_cast<std::uint8_t>(trainer.extra_space_item - 1);
  window_close();
}

}  // namespace beeplo
