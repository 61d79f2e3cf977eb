/*
 * Shows the full-screen main menu and runs the chosen item, again and again, until the exit is
 * confirmed. The page is drawn anew on each pass, since an item's screen may have covered it. One
 * table supplies the texts drawn, the hotkeys and the functions called, so its order is also the
 * order of the selection numbers.
 */
#include "shell/main_menu.h"

#include <array>

#include "contest/contest_menu.h"
#include "qso/qso_menu.h"
#include "screen/keyboard.h"
#include "screen/menu.h"
#include "screen/notice_line.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "shell/setup_screens.h"
#include "telegraph/telegraph.h"
#include "trainer/trainer_menu.h"

namespace beeplo {

namespace {

struct MainMenuItem {
  int row;
  int column;
  const char* text;
  void (*action)();
};

// Counted from 1. It has to stay the last item: lower numbers are called through the table, and
// the exit's action is null.
constexpr int item_exit = 8;

const std::array<MainMenuItem, 8> main_menu_items = {{
    {7, 35, "^C~W - Trainer", trainer_menu},
    {9, 32, "c^O~ntest/DX Trainer", contest_menu},
    {11, 35, "^Q~so Trainer", qso_menu},
    {13, 34, "C^W~ - Telegraph", telegraph_menu},
    {15, 33, "^S~peed Correction", speed_correction},
    {17, 35, "^P~rogram Info", program_info},
    {19, 35, "s^E~t  Comport", port_menu},
    {21, 35, "e^X~it Program", nullptr},
}};

void main_menu_draw() {
  window_open(0, 0, 79, 24, attribute_normal, attribute_inverse);
  window_separator(3);
  window_separator(22);
  screen_write(3, 21, attribute_normal, "^* * * *   B E  -  E P  -  L O   * * * *~");
  for (const MainMenuItem& item : main_menu_items) {
    screen_write(item.row, item.column, attribute_normal, item.text);
  }
  notice_line(24, 19);
}

}  // namespace

void main_menu() {
  int selection = 1;
  while (selection != -1) {
    main_menu_draw();
    menu_hotkeys_of(main_menu_items, &MainMenuItem::text);
    // Must agree with the rows in the table: from 7 in steps of 2, the eighth item is on row 21.
    selection = menu_select(7, 31, 20, 2, 8, selection, attribute_inverse);
    if (selection >= 1 && selection < item_exit) {
      main_menu_items[static_cast<std::size_t>(selection - 1)].action();
    } else {
      // Escape (-1) comes here as well as the exit item. A refused exit restarts at item 1, while
      // after an action the selection stays where it was.
      selection = confirm_exit() == 1 ? -1 : 1;
    }
  }
}

int confirm_exit() {
  window_open(25, 10, 54, 14, attribute_normal, attribute_inverse);
  screen_write(13, 32, attribute_normal, "Exit Program (y/n)");
  int answer = -1;
  while (answer == -1) {
    switch (key_wait()) {
      case 'y':
      case 'Y':
        answer = 1;
        break;
      case 'n':
      case 'N':
        answer = 0;
        break;
      default:
        break;
    }
  }
  window_close();
  return answer;
}

}  // namespace beeplo
