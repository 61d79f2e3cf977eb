#include "telegraph/telegraph.h"

#include <limits>

#include "machine/key_line.h"
#include "machine/loop_timing.h"
#include "machine/sounder.h"
#include "morse/morse_state.h"
#include "morse/tables.h"
#include "platform/machine.h"
#include "screen/keyboard.h"
#include "screen/keyer_message.h"
#include "screen/menu.h"
#include "screen/notice_line.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "settings/settings.h"
#include "telegraph/telegraph_state.h"

namespace beeplo {

namespace {

constexpr int item_start = 1;
constexpr int item_speed = 2;
constexpr int item_exit = 3;

// The chart: rows of one pixel at y = 16, 24, ..., 192, 640 columns each.
constexpr int chart_first_row = 16;
constexpr int chart_row_step = 8;
// Key-up samples allowed per loop unit of a sample before the recorder
// stops advancing.
constexpr std::uint16_t idle_samples_per_factor = 35;

struct TelegraphMenuItem {
  int row;
  int column;
  const char* text;
};
constexpr std::array<TelegraphMenuItem, 3> telegraph_menu_items = {{
    {11, 32, "^S~tart Telegraph"},
    {13, 32, "s^P~eed Telegraph"},
    {15, 33, "E^x~it to  Menu"},
}};

void telegraph_menu_draw() {
  window_open(0, 0, 79, 24, attribute_normal, attribute_inverse);
  window_separator(5);
  window_separator(22);
  screen_write(4, 22, attribute_normal, "^* * *  C W  -  T E L E G R A P H  * * *~");
  for (const TelegraphMenuItem& item : telegraph_menu_items) {
    screen_write(item.row, item.column, attribute_normal, item.text);
  }
  notice_line(24, 19);
}

// The message over a cleared text screen when the graphics mode cannot be
// shown; waits for any key.
void video_mode_refused() {
  platform::machine().display_mode_set(platform::DisplayMode::text_80x25);
  window_open(10, 5, 69, 11, attribute_normal, attribute_inverse);
  screen_write(8, 19, attribute_normal, "^* * * This Video-Mode is not supported * * *~");
  screen_write(10, 36, attribute_normal, "< key >");
  key_wait();
}

// Samples until the key reads down or Escape came; the sample that ends
// the wait draws nothing. The samples that would read the key up with no
// key typed by their end are slept through (counted from the clock), so
// the one that sees the key down or takes a key comes where it would.
void key_down_wait() {
  const platform::Nanoseconds sample =
      busy_loop_length(static_cast<std::uint32_t>(settings.telegraph_factor) * settings.loop_speed,
                       LoopStep::countdown);
  for (;;) {
    key_samples_asleep(std::numeric_limits<std::uint16_t>::max(), key_ready, sample);
    if (telegraph_sample() == 1 || morse.pending_key == key_escape) return;
  }
}

}  // namespace

std::uint8_t telegraph_sample() {
  const std::uint8_t down = key_line_down(modem_status_read()) ? 1 : 0;
  if (down == 1) {
    tone_on();
  } else {
    tone_off();
  }
  // telegraph_factor loop units back to back: one wait of their whole
  // length keeps the same time with fewer wake-ups.
  busy_loop(static_cast<std::uint32_t>(settings.telegraph_factor) * settings.loop_speed,
            LoopStep::countdown);
  morse.pending_key = static_cast<std::uint8_t>(key_poll() & 0xFF);
  if (morse.pending_key != 0) tone_off();
  return down;
}

void telegraph_record() {
  platform::Machine& m = platform::machine();
  screen_clear(attribute_normal);
  if (!m.display_mode_set(platform::DisplayMode::graphics_640x200)) {
    video_mode_refused();
    return;
  }
  tone_set(sidetone_divisor);
  const KeySidetone key_sidetone;
  morse.pending_key = 0;
  telegraph.idle_count = 0;
  const auto idle_limit =
      static_cast<std::uint16_t>(settings.telegraph_factor * idle_samples_per_factor);
  while (morse.pending_key != key_escape) {
    morse.pending_key = 0;
    m.graphics_clear();
    m.display_text(0, 0, platform::graphics_foreground, "Escape = Return to Menu");
    key_down_wait();
    for (int y = chart_first_row; y < platform::graphics_height && morse.pending_key != key_escape;
         y += chart_row_step) {
      for (int x = 0; x < platform::graphics_width && morse.pending_key != key_escape; ++x) {
        if (telegraph_sample() == 1) {
          telegraph.idle_count = 0;
          m.pixel_set(x, y, platform::graphics_foreground);
        } else {
          ++telegraph.idle_count;
          if (telegraph.idle_count > idle_limit) key_down_wait();
        }
      }
    }
  }
  m.display_mode_set(platform::DisplayMode::text_80x25);
  cursor_hide();
  morse.pending_key = 0;
}

void telegraph_speed_menu() {
  const std::uint16_t remembered = settings.telegraph_speed_item;
  window_open(20, 6, 34, 15, attribute_normal, attribute_normal);
  for (int i = 0; i < static_cast<int>(telegraph_speed_labels.size()); ++i) {
    screen_write(9 + i, 24, attribute_normal, telegraph_speed_labels[static_cast<std::size_t>(i)]);
  }
  menu_hotkeys_of(telegraph_speed_labels);
  const std::int16_t chosen =
      menu_select(9, 23, 11, 1, static_cast<int>(telegraph_speed_table.size()),
                  settings.telegraph_speed_item, attribute_inverse);
  settings.telegraph_speed_item = chosen == -1 ? remembered : static_cast<std::uint16_t>(chosen);
  settings.telegraph_factor = telegraph_speed_value(settings.telegraph_speed_item);
  window_close();
}

void telegraph_menu() {
  int item = item_start;
  if (keyer_check() == 1) {
    keyer_message();
    return;
  }
  while (item != item_exit) {
    telegraph_menu_draw();
    menu_hotkeys_of(telegraph_menu_items, &TelegraphMenuItem::text);
    item = menu_select(11, 31, 17, 2, 3, item, attribute_inverse);
    if (item == -1) {
      item = item_exit;
    } else if (item == item_start) {
      telegraph_record();
    } else if (item == item_speed) {
      telegraph_speed_menu();
    }
  }
}

}  // namespace beeplo
