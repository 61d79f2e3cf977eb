// The menu selector: a highlight bar over a column of item texts that the
// caller has already written, moved with Up and Down (wrapping round) and
// chosen with Enter, Esc or a hot key.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace beeplo {

// Hot keys: slot i (1 to 16) of toolkit.hotkey_slots chooses result i; 0 is
// an empty slot. Only typed characters '0' to 'Z' are compared, lower-case
// letters folded to upper.
//
// A menu names its hot keys once, in its items' texts: an item's hot key
// is its highlighted character (the one after '^' in the markup, "e^X~it"),
// folded to upper case; an item without one has none.

// The hot key of an item's text; 0 when it has none.
std::uint8_t menu_hotkey_of(std::string_view text);
// Empties every slot.
void menu_hotkeys_clear();
// Sets slot `slot` (1 to 16; others are ignored) to the hot key of `text`.
void menu_hotkey_put(int slot, std::string_view text);
// Sets the slots from the items in order (slot 1 the first), each item's
// text taken by `text_of` (a member pointer, or the item itself); the slots
// past the items are emptied.
template <typename Items, typename Text = std::identity>
void menu_hotkeys_of(const Items& items, Text text_of = {}) {
  menu_hotkeys_clear();
  int slot = 1;
  for (const auto& item : items) menu_hotkey_put(slot++, std::invoke(text_of, item));
}

// Runs the bar over `count` items whose strips of `width` cells start at the
// 1-based (row, column), `step` rows apart, starting on item `current`.
// Cells already highlighted keep their attribute under the bar. Returns the
// current item on Enter, the slot number on a hot key (even above `count`),
// -1 on Esc; the bar stays drawn.
std::int16_t menu_select(int row, int column, int width, int step, int count, int current,
                         std::uint16_t bar_attribute);

}  // namespace beeplo
