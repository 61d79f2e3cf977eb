#include "trainer/send_practice.h"

#include "machine/loop_timing.h"
#include "machine/sounder.h"
#include "morse/morse_state.h"
#include "morse/sender.h"
#include "platform/machine.h"
#include "screen/edit_pane.h"
#include "screen/keyboard.h"
#include "screen/output_pane.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "trainer/copy_check_screen.h"
#include "trainer/speed_menus.h"

namespace beeplo {

namespace {

constexpr std::uint8_t line_feed = 0x0A;
constexpr std::uint8_t carriage_return = 0x0D;
constexpr std::uint8_t blank = 0x20;

// pending_key as the sender leaves it while the edit pane has the keyboard.
constexpr std::uint8_t pending_f1 = 1;
constexpr std::uint8_t pending_f2 = 2;
constexpr std::uint8_t pending_f3 = 3;
constexpr std::uint8_t pending_f4 = 4;
constexpr std::uint8_t pending_f5 = 5;
constexpr std::uint8_t pending_f6 = 6;
constexpr std::uint8_t pending_f7 = 7;
constexpr std::uint8_t pending_escape = 27;

constexpr std::int16_t page_length = 500;
constexpr std::int16_t last_page_start = 3500;  // F4 below it only

struct HeaderLine {
  const char* left;   // at column 1
  const char* right;  // at column 40, over the left text's last blank
};
constexpr HeaderLine normal_header = {" F1 = Pause     F3 = Begin     F4 = +Pa ",
                                      "ge    F5 = -Page      Esc = Back to Menu "};
constexpr HeaderLine pause_header = {" * * PAUSE * *                F2 = Rest ",
                                     "art                   Esc = Back to Menu "};
constexpr HeaderLine end_header = {" * *   E N D  * *                       ",
                                   "                  Any Key = Back to Menu "};

void header_write(const HeaderLine& header) {
  screen_write(1, 1, attribute_inverse, header.left);
  screen_write(1, 40, attribute_inverse, header.right);
}

// A character keyed, for the copy check: a CR as the word gap it is.
void sent_record(std::uint8_t byte) {
  std::string& sent = trainer.practice_sent;
  if (sent.size() >= practice_sent_most) {
    sent.erase(0, practice_sent_most / 2);
    trainer.practice_sent_cut = true;
  }
  sent += static_cast<char>(byte == carriage_return ? blank : byte);
}

// Where the text was interrupted or jumped: three blanks and an asterisk.
// What comes after it is a word of its own.
void jump_marker() {
  sent_record(blank);
  pane_put(blank);
  pane_put(blank);
  pane_put(blank);
  pane_put('*');
}

// F1: the pause header until F2 or Escape; the keys in between are typed
// into the edit pane. Polls between idle waits.
void pause() {
  platform::Machine& m = platform::machine();
  header_write(pause_header);
  while (morse.pending_key != pending_f2 && morse.pending_key != pending_escape) {
    morse.pending_key = key_poll_fkeys();
    if (morse.pending_key != pending_f2 && morse.pending_key != pending_escape) m.idle_wait();
  }
  header_write(normal_header);
  if (morse.pending_key != pending_escape) morse.pending_key = 0;
}

bool is_sent(std::int8_t byte) {
  return byte == blank || byte == carriage_return || (byte >= 44 && byte <= 122);
}

}  // namespace

std::uint8_t PracticeReading::folded(std::uint8_t byte) {
  if (byte == line_feed) return blank;
  // Compared as signed bytes: 0x80 to 0xFF are below everything sent.
  if (static_cast<std::int8_t>(byte) > '[') return static_cast<std::uint8_t>(byte & 0x5F);
  return byte;
}

bool PracticeReading::keyed(std::uint8_t folded_byte) {
  if (folded_byte == blank || folded_byte == carriage_return) {
    if (run) return false;
    run = true;
  } else {
    run = false;
  }
  return is_sent(static_cast<std::int8_t>(folded_byte));
}

void PracticeKeying::add(std::string_view text, std::vector<KeyStretch>& out) {
  for (const char c : text) {
    const std::uint8_t byte = PracticeReading::folded(static_cast<std::uint8_t>(c));
    if (!reading_.keyed(byte)) continue;
    send_char_stretches(byte, extra_space_, out);
    ++keyed_;
  }
}

void send_text(std::span<std::uint8_t, text_buffer_size> text, int left, int top, int right,
               int bottom, std::uint16_t attribute) {
  pane_open(left, top, right, bottom, attribute, 1, 1);
  morse.pending_key = 0;
  // One rhythm for the whole text, afresh after a pause or a menu.
  const SendSchedule schedule;
  PracticeReading reading;
  std::int16_t position = 0;
  // The jumps move the position without looking for the text's end; the
  // array's last bytes are never written, so a NUL always comes before its
  // end. The bound only keeps a text without them inside the array.
  const auto at_end = [&] {
    return static_cast<std::size_t>(position) >= text.size() ||
           text[static_cast<std::size_t>(position)] == 0;
  };
  while (!at_end() && morse.pending_key != pending_escape) {
    std::uint8_t& byte = text[static_cast<std::size_t>(position)];
    byte = PracticeReading::folded(byte);
    if (!reading.keyed(byte)) {
      ++position;
      continue;
    }
    send_char(byte);
    sent_record(byte);
    if (static_cast<std::int8_t>(byte) > 0x40) byte |= 0x20;  // the echo, in lower case
    pane_put(byte);
    ++position;

    switch (morse.pending_key) {
      case pending_f1:
        pause();
        break;
      case pending_f3:
        jump_marker();
        position = 0;
        morse.pending_key = 0;
        break;
      case pending_f4:
        if (position < last_page_start) {
          jump_marker();
          position = static_cast<std::int16_t>(position + page_length);
        }
        morse.pending_key = 0;
        break;
      case pending_f5:
        if (position > page_length) {
          jump_marker();
          position = static_cast<std::int16_t>(position - page_length);
        }
        morse.pending_key = 0;
        break;
      case pending_f6:
        send_speed_menu();
        jump_marker();
        morse.pending_key = 0;
        break;
      case pending_f7:
        extra_space_menu();
        jump_marker();
        morse.pending_key = 0;
        break;
      default:
        break;  // 0, F2, F8 to F10 and Escape stay in pending_key
    }
  }
  if (morse.pending_key == pending_escape) return;
  jump_marker();
  header_write(end_header);
  // The key that leaves the end line is typed into the pad too: a pad blank
  // until then was not copied into.
  trainer.practice_pad_blank_at_end = edit_pane_blank();
  key_wait();
}

void buffer_empty_box() {
  window_open(19, 5, 60, 11, attribute_normal, attribute_inverse);
  screen_write(8, 30, attribute_normal, "* * BUFFER EMPTY * *");
  screen_write(10, 30, attribute_normal, "      < KEY >");
  key_wait();
}

void send_practice() {
  if (trainer.text_buffer[0] == 0) {
    buffer_empty_box();
    return;
  }
  screen_clear(attribute_normal);
  header_write(normal_header);
  screen_write(14, 1, attribute_inverse, " F6 = Wpm                              ");
  screen_write(14, 40, attribute_inverse, "                        F7 = Extra Space ");
  tone_set(sidetone_divisor);
  // The keyboard goes back to the console also when the practice is cut
  // short.
  EditPaneOpen edit_pane(0, 14, 79, 24, attribute_normal, attribute_inverse, edit_mode_typing_pad);
  trainer.practice_sent.clear();
  trainer.practice_sent_cut = false;
  trainer.practice_pad_blank_at_end = false;
  send_text(trainer.text_buffer, 0, 1, 79, 12, attribute_normal);
  edit_pane.close();
  copy_check_after_practice();
}

}  // namespace beeplo
