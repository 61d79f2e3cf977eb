/*
 * Draws a full-screen window from a table of positions, texts and handlers, then loops: redraw,
 * set the hot keys, let the menu choose, call the chosen handler. Redrawing on each pass covers
 * whatever a handler left on the screen.
 */
#include "trainer/trainer_menu.h"

#include <array>

#include "screen/menu.h"
#include "screen/notice_line.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "trainer/disk_menu.h"
#include "trainer/random_groups.h"
#include "trainer/receive_practice.h"
#include "trainer/send_practice.h"
#include "trainer/speed_menus.h"
#include "trainer/text_entry.h"

namespace beeplo {

namespace {

struct TrainerMenuItem {
  int row;
  int column;
  const char* text;
  void (*action)();
};

// Must stay the position, counted from 1, of the entry whose action is null.
constexpr int item_exit = 9;

// The rows run from 6 to 22 in steps of 2, as the menu_select call in trainer_menu assumes;
// another entry needs the count there and item_exit changed as well.
const std::array<TrainerMenuItem, 9> trainer_menu_items = {{
    {6, 30, "^S~end Code from Buffer", send_practice},
    {8, 34, "^R~eceive  Code", receive_practice},
    {10, 32, "r^A~ndom to  Buffer", random_groups},
    {12, 33, "^T~ext to  Buffer", text_entry},
    {14, 34, "^D~isk i/o, Dos", disk_menu},
    {16, 33, "^W~ord Speed Send", send_speed_menu},
    {18, 31, "w^O~rd Speed  Receive", receive_speed_menu},
    {20, 35, "^E~xtra Space", extra_space_menu},
    {22, 34, "e^X~it to  Menu", nullptr},
}};

void trainer_menu_draw() {
  window_open(0, 0, 79, 24, attribute_normal, attribute_inverse);
  window_separator(3);
  window_separator(22);
  screen_write(3, 21, attribute_normal, "^* * * *  C W  -  T R A I N E R  * * * *~");
  for (const TrainerMenuItem& item : trainer_menu_items) {
    screen_write(item.row, item.column, attribute_normal, item.text);
  }
  notice_line(24, 19);
}

}  // namespace

void trainer_menu() {
  int current = 1;
  for (;;) {
    trainer_menu_draw();
    menu_hotkeys_of(trainer_menu_items, &TrainerMenuItem::text);
    current = menu_select(6, 29, 23, 2, 9, current, attribute_inverse);
    if (current == -1 || current == item_exit) return;
    // -1 and 9 have already returned, so the null action is not reached. Item 4, for example,
    // gives index 3 and runs text_entry.
    trainer_menu_items[static_cast<std::size_t>(current - 1)].action();
  }
}

}  // namespace beeplo
