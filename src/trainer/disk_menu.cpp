#include "trainer/disk_menu.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/machine.h"
#include "screen/keyboard.h"
#include "screen/menu.h"
#include "screen/screen.h"
#include "screen/toolkit_state.h"
#include "screen/window.h"
#include "trainer/send_practice.h"
#include "trainer/trainer_state.h"

namespace beeplo {

namespace {

constexpr std::uint8_t line_feed = 0x0A;
constexpr std::uint8_t carriage_return = 0x0D;
constexpr std::uint8_t end_of_file = 0x1A;  // Ctrl-Z
constexpr std::uint8_t escape = 0x1B;

// The most characters of the buffer that go into a file, and that come
// out of one.
constexpr std::size_t file_characters_most = 3900;
// Each of them is at most two bytes in the file (CR LF), and a last CR
// needs the byte after it to be read: that many bytes of a file are enough.
constexpr std::size_t file_bytes_most = 2 * file_characters_most + 1;

constexpr int name_most = 35;

constexpr int item_load = 1;
constexpr int item_save = 2;
constexpr int item_shell = 3;

using FileBytes = std::array<std::uint8_t, file_bytes_most>;

// The name typed at the last line prompt, as typed.
std::string_view typed_name() {
  return {reinterpret_cast<const char*>(toolkit.line_buffer.text.data()),
          toolkit.line_buffer.count};
}

// A failure said in the file dialog, until a key.
void failure_shown(int column, const char* message) {
  screen_write(10, column, attribute_normal, message);
  screen_write(12, 22, attribute_normal, "              < KEY >");
  key_wait();
}

// The buffer's text from the start of a file: CR LF as LF, up to a Ctrl-Z,
// the end of what was read, or 3900 characters; then the NUL.
void text_from_file(std::span<const std::uint8_t> file) {
  std::array<std::uint8_t, text_buffer_size>& text = trainer.text_buffer;
  std::size_t stored = 0;
  std::size_t i = 0;
  while (stored < file_characters_most && i < file.size() && file[i] != end_of_file) {
    if (file[i] == carriage_return && i + 1 < file.size() && file[i + 1] == line_feed) {
      text[stored++] = line_feed;
      i += 2;
    } else {
      text[stored++] = file[i++];
    }
  }
  text[stored] = 0;
  trainer.practice_lesson = 0;
}

// The file for the buffer's text: up to its NUL, at most 3900 characters,
// each LF as CR LF; then one ESC. Its length.
std::size_t file_from_text(FileBytes& file) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < file_characters_most && trainer.text_buffer[i] != 0; ++i) {
    if (trainer.text_buffer[i] == line_feed) file[length++] = carriage_return;
    file[length++] = trainer.text_buffer[i];
  }
  file[length++] = escape;
  return length;
}

// "Escape to Dos": the operator's shell on a clear screen, with the cursor,
// until the operator leaves it. The interrupt handlers stay in place.
void command_interpreter_visit() {
  platform::Machine& m = platform::machine();
  window_close();
  screen_clear(attribute_normal);
  m.cursor_position_set(0, 0);
  cursor_show();
  const int status = m.command_interpreter_run();  // how it ended is the operator's business
  cursor_hide();
  if (status == -1) {  // but not that it could not start
    window_open(10, 5, 69, 13, attribute_normal, attribute_normal);
    failure_shown(17, "^* * THE SHELL OF $SHELL CANNOT BE STARTED * *~");
    window_close();
  }
}

}  // namespace

void file_to_buffer() {
  window_open(10, 5, 69, 13, attribute_normal, attribute_normal);
  if (line_prompt(8, 15, name_most, "Load File: ") == 0) {
    window_close();
    return;
  }
  FileBytes file{};
  const auto read = platform::machine().named_file_read(typed_name(), file);
  if (!read) {
    failure_shown(22, "^* * FILE NOT FOUND  OR  DISK ERROR * *~");
    window_close();
    return;
  }
  screen_write(10, 27, attribute_normal, "^* * *   R E A D I N G   * * *~");
  text_from_file(std::span(file).first(read->bytes_read));
  // What was read before the error stays in the buffer.
  if (read->read_error) failure_shown(27, "     ^* * WRITE ERROR * *~     ");
  window_close();
}

void buffer_to_file() {
  if (trainer.text_buffer[0] == 0) {
    buffer_empty_box();
    return;
  }
  window_open(10, 5, 69, 13, attribute_normal, attribute_normal);
  if (line_prompt(8, 15, name_most, "Write File: ") == 0) {
    window_close();
    return;
  }
  // The program's own files (its settings, lists, trace, sound file) are
  // no place for the text.
  if (platform::machine().own_file_of(typed_name())) {
    failure_shown(16, "^* * BEEPLO'S OWN FILE - CHOOSE ANOTHER NAME * *~");
    window_close();
    return;
  }
  FileBytes file{};
  const std::size_t length = file_from_text(file);
  using FileWrite = platform::Machine::FileWrite;
  const FileWrite written =
      platform::machine().named_file_write(typed_name(), std::span(file).first(length));
  if (written == FileWrite::not_created) {
    failure_shown(27, "^* * WRITE OR DISK ERROR * *~");
    window_close();
    return;
  }
  screen_write(10, 27, attribute_normal, "^* * *   W R I T I N G   * * *~");
  // A full disk, or a file that could not be flushed or closed, is no save.
  if (written == FileWrite::write_failed) failure_shown(27, "     ^* * WRITE ERROR * *~     ");
  window_close();
}

void disk_menu() {
  const std::uint16_t remembered = trainer.disk_item;
  window_open(30, 5, 49, 15, attribute_normal, attribute_normal);
  struct Item {
    int row;
    int column;
    const char* text;
  };
  static constexpr std::array<Item, 4> items = {{
      {8, 34, "^F~ile to Buffer"},
      {10, 34, "^B~uffer to File"},
      {12, 34, "^E~scape to  Dos"},
      {14, 35, "e^X~it to Menu"},
  }};
  for (const Item& item : items) screen_write(item.row, item.column, attribute_normal, item.text);
  menu_hotkeys_of(items, &Item::text);
  const std::int16_t chosen = menu_select(8, 33, 16, 2, 4, trainer.disk_item, attribute_inverse);
  if (chosen == -1) {
    trainer.disk_item = remembered;
    return;
  }
  trainer.disk_item = static_cast<std::uint16_t>(chosen);
  switch (chosen) {
    case item_load:
      file_to_buffer();
      window_close();
      break;
    case item_save:
      buffer_to_file();
      window_close();
      break;
    case item_shell:
      command_interpreter_visit();
      break;
    default:
      break;  // eXit
  }
}

}  // namespace beeplo
