// The menu selector: a highlight bar over a column of item texts that the
// caller has already written, moved with Up and Down (wrapping round) and
// chosen with Enter, Esc or a hot key.
#pragma once

#include <cstdint>

namespace beeplo {

// Hot keys: slot i (1 to 16) of toolkit.hotkey_slots chooses result i; 0 is
// an empty slot. Only typed characters '0' to 'Z' are compared, lower-case
// letters folded to upper.

// Sets slots 1 to 10 (only the low byte of each counts).
void menu_hotkeys(std::uint16_t k1, std::uint16_t k2, std::uint16_t k3, std::uint16_t k4,
                  std::uint16_t k5, std::uint16_t k6, std::uint16_t k7, std::uint16_t k8,
                  std::uint16_t k9, std::uint16_t k10);
// Sets slots 11 to 16.
void menu_hotkeys_more(std::uint16_t k11, std::uint16_t k12, std::uint16_t k13, std::uint16_t k14,
                       std::uint16_t k15, std::uint16_t k16);

// Runs the bar over `count` items whose strips of `width` cells start at the
// 1-based (row, column), `step` rows apart, starting on item `current`.
// Cells already highlighted keep their attribute under the bar. Returns the
// current item on Enter, the slot number on a hot key (even above `count`),
// -1 on Esc; the bar stays drawn.
std::int16_t menu_select(int row, int column, int width, int step, int count, int current,
                         std::uint16_t bar_attribute);

}  // namespace beeplo
