/*
 * Moves a highlight bar over item texts already on the screen and turns keys into a result number.
 * The hot-key slots live in the shared toolkit record and keep their values between calls, so they
 * have to be set for a menu before menu_select compares keys with them. The cells under the bar
 * are saved in the same record, which has room for one bar, so each move takes the bar away before
 * drawing it again.
 */
#include "screen/menu.h"

#include <algorithm>

#include "platform/machine.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/toolkit_state.h"

namespace beeplo {

namespace {

constexpr std::uint8_t hotkey_lowest = '0';
constexpr std::uint8_t hotkey_highest = 'Z';

// The strip of the current item; what is saved is what is put back.
struct Bar {
  int first_cell = 0;
  int width = 0;
  std::uint8_t attribute = 0;

  void draw() const {
    platform::Machine& m = platform::machine();
    for (int i = 0; i < width; ++i) {
      const platform::Cell cell = m.cell_read(first_cell + i);
      toolkit.bar_save_area[static_cast<std::size_t>(i)] = cell;
      // The cell is saved before this test, so remove can write the whole strip back without
      // knowing which cells were skipped.
      if ((cell.attribute & attribute_bright) != 0) continue;
      m.cell_write(first_cell + i, {cell.character, attribute});
    }
  }
  void remove() const {
    platform::Machine& m = platform::machine();
    for (int i = 0; i < width; ++i) {
      m.cell_write(first_cell + i, toolkit.bar_save_area[static_cast<std::size_t>(i)]);
    }
  }
};

}  // namespace

std::uint8_t menu_hotkey_of(std::string_view text) {
  const std::size_t mark = text.find('^');
  if (mark == std::string_view::npos || mark + 1 >= text.size()) return 0;
  auto key = static_cast<std::uint8_t>(text[mark + 1]);
  // Clearing bit 5 folds the letter: 'x' (0x78) becomes 'X' (0x58).
  if (key >= 'a' && key <= 'z') key &= 0x5F;
  return key >= hotkey_lowest && key <= hotkey_highest ? key : 0;
}

void menu_hotkeys_clear() { toolkit.hotkey_slots.fill(0); }

void menu_hotkey_put(int slot, std::string_view text) {
  if (slot < 1 || slot > static_cast<int>(toolkit.hotkey_slots.size())) return;
  toolkit.hotkey_slots[static_cast<std::size_t>(slot - 1)] = menu_hotkey_of(text);
}

std::int16_t menu_select(int row, int column, int width, int step, int count, int current,
                         std::uint16_t bar_attribute) {
  // The program's menus keep to these ranges; anything else is brought
  // inside them so that nothing is written past the save area.
  width = std::clamp(width, 1, static_cast<int>(toolkit.bar_save_area.size()));
  count = std::max(count, 1);
  current = std::clamp(current, 1, count);

  platform::Machine& m = platform::machine();
  Bar bar{0, width, static_cast<std::uint8_t>(bar_attribute)};
  // With row 8, step 2 and current 3 the bar lands on row 12.
  const auto place = [&] { bar.first_cell = screen_index(row + (current - 1) * step, column); };
  place();
  bar.draw();
  for (;;) {
    const auto c = static_cast<std::uint8_t>(key_poll());
    if (c == 0) {
      m.idle_wait();
      continue;
    }
    if (c == key_escape) return -1;
    std::uint8_t folded = c;
    if (folded >= 'a' && folded <= 'z') folded &= 0x5F;
    // An empty slot holds 0, below this range, so it can never match; with duplicate hot keys the
    // lowest slot wins.
    if (folded >= hotkey_lowest && folded <= hotkey_highest) {
      for (std::size_t slot = 0; slot < toolkit.hotkey_slots.size(); ++slot) {
        if (toolkit.hotkey_slots[slot] == folded) return static_cast<std::int16_t>(slot + 1);
      }
    }
    if (c == key_down || c == key_up) {
      // Removal comes before the move, while first_cell and the save area still describe the old
      // item.
      bar.remove();
      if (c == key_down) {
        current = current == count ? 1 : current + 1;
      } else {
        current = current == 1 ? count : current - 1;
      }
      place();
      bar.draw();
    } else if (c == key_enter) {
      return static_cast<std::int16_t>(current);
    }
  }
}

}  // namespace beeplo
