// The main menu's screen as the operator must see it, cell for cell, with
// the bar on item 1. Written out here,
// apart from the program's drawing code, for the tests on the simulated
// machine and on a real terminal alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace beeplo::testing {

inline std::vector<platform::Cell> main_menu_expected_cells() {
  constexpr std::uint8_t frame = 0x70;
  constexpr std::uint8_t interior = 0x07;
  constexpr std::uint8_t bright = 0x0F;
  std::vector<platform::Cell> cells(2000, {' ', interior});
  const auto put = [&](int row, int column, std::string_view text, std::uint8_t attribute) {
    for (const char c : text) {
      cells[static_cast<std::size_t>(row * 80 + column++)] = {static_cast<std::uint8_t>(c),
                                                              attribute};
    }
  };
  const auto frame_row = [&](int row, char left, char fill, std::uint8_t fill_attribute,
                             char right) {
    put(row, 0, std::string(" ") + left, frame);
    put(row, 2, std::string(76, fill), fill_attribute);
    put(row, 78, std::string(1, right) + " ", frame);
  };
  frame_row(0, '\xC9', '\xCD', frame, '\xBB');
  for (int row = 1; row < 24; ++row) frame_row(row, '\xBA', ' ', interior, '\xBA');
  frame_row(3, '\xC7', '\xC4', interior, '\xB6');
  frame_row(22, '\xC7', '\xC4', interior, '\xB6');
  frame_row(24, '\xC8', '\xCD', frame, '\xBC');
  put(2, 20, "* * * *   B E  -  E P  -  L O   * * * *", bright);
  struct Item {
    int column;
    std::string_view text;
    int hot;  // offset of the hot-key letter
  };
  const Item items[] = {{34, "CW - Trainer", 0},     {31, "cOntest/DX Trainer", 1},
                        {34, "Qso Trainer", 0},      {33, "CW - Telegraph", 1},
                        {32, "Speed Correction", 0}, {34, "Program Info", 0},
                        {34, "sEt  Comport", 1},     {34, "eXit Program", 1}};
  for (int i = 0; i < 8; ++i) {
    const int row = 6 + i * 2;
    put(row, items[i].column, items[i].text, interior);
    put(row, items[i].column + items[i].hot,
        items[i].text.substr(static_cast<std::size_t>(items[i].hot), 1), bright);
  }
  put(23, 18, "Morse code practice: listen, key and record", bright);
  // The bar over columns 31 to 50 of item 1 leaves the bright hot key alone.
  for (int column = 30; column < 50; ++column) {
    platform::Cell& cell = cells[static_cast<std::size_t>(6 * 80 + column)];
    if (cell.attribute == interior) cell.attribute = frame;
  }
  return cells;
}

}  // namespace beeplo::testing
