// The screen toolkit driven by the bytes: a run of operations, each with
// arguments taken from them, in and far outside the ranges the program
// uses.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "interrupt/interrupt_state.h"
#include "platform/sim/sim_machine.h"
#include "screen/edit_pane.h"
#include "screen/keyboard.h"
#include "screen/menu.h"
#include "screen/output_pane.h"
#include "screen/screen.h"
#include "screen/toolkit_state.h"
#include "screen/window.h"
#include "settings/settings.h"
#include "shell/program_state.h"
#include "trainer/trainer_state.h"

namespace beeplo::fuzz {

namespace {

using Screen = std::array<std::uint16_t, platform::screen_cell_count>;

// Turns the input into arguments, front to back. Past the end each byte reads as 0, so an
// operation begun on the last bytes still gets all its arguments, and the same input gives the
// same run.
class Reader {
 public:
  explicit Reader(Bytes data) : data_(data) {}
  bool done() const { return at_ >= data_.size(); }
  std::uint8_t byte() { return at_ < data_.size() ? data_[at_++] : 0; }
  int word() {
    // The low byte is taken in a statement of its own because the operands of | have no fixed
    // order of evaluation. The cast gives the sign: FF FF becomes -1, and 00 80 becomes -32768.
    const int low = byte();
    return static_cast<std::int16_t>(low | byte() << 8);
  }
  // Mostly a coordinate near the screen, sometimes any 16-bit value.
  int coordinate() {
    const std::uint8_t b = byte();
    // Bytes below 0xF0 give -5 to 84, so 0 gives -5, 95 gives 0 and 89 gives 84. The other 16
    // values take two more bytes for a full word.
    return b < 0xF0 ? b % 90 - 5 : word();
  }
  std::string text(std::size_t most) {
    std::string t;
    // The length counts bytes taken from the input, not characters kept. NULs are dropped below
    // because screen_write gets the text as a C string, which would end at the first one.
    const std::size_t length = std::min<std::size_t>(byte(), most);
    for (std::size_t i = 0; i < length && !done(); ++i) {
      const auto c = static_cast<char>(byte());
      if (c != '\0') t += c;
    }
    return t;
  }

 private:
  Bytes data_;
  std::size_t at_ = 0;
};

Screen screen_of(const platform::Machine& m) {
  Screen s;
  for (int i = 0; i < platform::screen_cell_count; ++i) {
    s[static_cast<std::size_t>(i)] = m.cell_read(i).word();
  }
  return s;
}

// Whether every cell outside a pane's rectangle is as it was.
bool only_inside(const Screen& before, const Screen& after, int origin, int width, int last_row) {
  const int top = origin / platform::screen_columns;
  const int left = origin % platform::screen_columns;
  for (int i = 0; i < platform::screen_cell_count; ++i) {
    const int row = i / platform::screen_columns;
    const int column = i % platform::screen_columns;
    // last_row counts from the pane's top row and is itself inside, so a last_row of 0 is a pane
    // of one row. With a width of 0 no cell is inside, and any change on the screen fails.
    const bool inside =
        width > 0 && row >= top && row <= top + last_row && column >= left && column < left + width;
    if (!inside && before[static_cast<std::size_t>(i)] != after[static_cast<std::size_t>(i)]) {
      return false;
    }
  }
  return true;
}

// A template because the output pane and the edit pane are separate types that share these field
// names.
template <typename Pane>
void pane_record_check(const Pane& p, const char* which) {
  const std::string name = which;
  // A pane of width 0 has no cells, so its other fields are not held to anything.
  if (p.width == 0) return;
  // Origin is a cell number, so its remainder is the left column. A wider pane would run on into
  // the start of the next row.
  check(p.origin % platform::screen_columns + p.width <= platform::screen_columns,
        name + ": the pane lies within its rows");
  check(p.origin / platform::screen_columns + p.last_row < platform::screen_rows,
        name + ": the pane lies within the screen");
  check(p.column < p.width && p.row <= p.last_row, name + ": the cursor lies inside the pane");
  // The cursor is kept twice, as row and column and as a cell number, and every operation must
  // leave the two in step.
  check(p.cursor_cell == p.origin + p.row * platform::screen_columns + p.column,
        name + ": the cursor cell is the cursor's");
}

}  // namespace

void screen_toolkit_check(Bytes data) {
  // The toolkit's state is global, so it is reset first; otherwise a result would depend on the
  // inputs run before. The toolkit calls take no machine as an argument, yet what they draw is
  // read back from sim.
  program_state_reset();
  platform::SimMachine sim;
  screen_init();
  Reader in(data);
  bool window_opened = false;
  bool output_pane_opened = false;
  bool edit_pane_opened = false;
  platform::Nanoseconds key_time = 0;

  // At most 64 operations, which bounds the time a long input can take.
  for (int operations = 0; operations < 64 && !in.done(); ++operations) {
    // Taken anew for each operation, so a stray write is caught at the operation that made it.
    const Screen before = screen_of(sim);
    // The remainders 0 to 10 are all cases below. A new operation needs a larger divisor, which
    // also changes what the saved inputs do.
    switch (in.byte() % 11) {
      case 0: {
        const int row = in.coordinate();
        const int column = in.coordinate();
        const auto attribute = static_cast<std::uint16_t>(in.word());
        const std::string text = in.text(255);
        screen_write(row, column, attribute, text.c_str());
        break;
      }
      case 1:
        screen_clear(static_cast<std::uint16_t>(in.word()));
        break;
      case 2: {
        const int left = in.coordinate();
        const int top = in.coordinate();
        const int right = in.coordinate();
        const int bottom = in.coordinate();
        const std::uint8_t flags = in.byte();
        window_open(left, top, right, bottom, in.byte(), in.byte());
        window_opened = true;
        if ((flags & 1) != 0) {
          window_close();
          // The snapshot is from before the window was opened, so the save and the restore must
          // cancel out for the frame and all else that was drawn.
          check(screen_of(sim) == before, "closing a window at once gives its cells back");
        }
        break;
      }
      case 3:
        // The flag is set at the first window and not cleared, so this can also close a window
        // that case 2 has already closed.
        if (window_opened) window_close();
        break;
      case 4:
        if (window_opened) window_separator(in.coordinate());
        break;
      case 5: {
        const int left = in.coordinate();
        const int top = in.coordinate();
        const int right = in.coordinate();
        const int bottom = in.coordinate();
        const std::uint8_t flags = in.byte();
        pane_open(left, top, right, bottom, in.byte(), flags & 1, flags & 2);
        output_pane_opened = true;
        const OutputPane& p = toolkit.output_pane;
        check(only_inside(before, screen_of(sim), p.origin, p.width, p.last_row),
              "pane_open writes only inside its rectangle");
        pane_record_check(p, "output pane");
        break;
      }
      case 6: {
        // Characters are put only once a pane has been opened; the flag holds for the rest of the
        // run.
        if (!output_pane_opened) break;
        const std::string text = in.text(200);
        for (const char c : text) pane_put(static_cast<std::uint8_t>(c));
        const OutputPane& p = toolkit.output_pane;
        // The snapshot predates the whole text, so one comparison covers all its characters,
        // including any scrolling they cause.
        check(only_inside(before, screen_of(sim), p.origin, p.width, p.last_row),
              "pane_put writes only inside the pane");
        pane_record_check(p, "output pane");
        break;
      }
      case 7: {
        const int left = in.coordinate();
        const int top = in.coordinate();
        const int right = in.coordinate();
        const int bottom = in.coordinate();
        const std::uint8_t text_attribute = in.byte();
        const std::uint8_t cursor_attribute = in.byte();
        edit_open(left, top, right, bottom, text_attribute, cursor_attribute, in.byte() % 4);
        edit_pane_opened = true;
        const EditPane& p = toolkit.edit_pane;
        check(only_inside(before, screen_of(sim), p.origin, p.width, p.last_row),
              "edit_open writes only inside its rectangle");
        check(interrupts.edit_capture == 1, "the edit pane has the keyboard");
        pane_record_check(p, "edit pane");
        // Closed within the same operation, so the later ones do not run with the pane open. Case
        // 8 hands its keys straight to edit_pane_key.
        edit_close();
        break;
      }
      case 8: {
        if (!edit_pane_opened) break;
        const std::string keys = in.text(200);
        for (const char k : keys) edit_pane_key(static_cast<std::uint8_t>(k));
        const EditPane& p = toolkit.edit_pane;
        check(only_inside(before, screen_of(sim), p.origin, p.width, p.last_row),
              "the edit keys write only inside the pane");
        pane_record_check(p, "edit pane");
        break;
      }
      case 9: {
        const int left = in.coordinate();
        const int top = in.coordinate();
        const int right = in.coordinate();
        const int bottom = in.coordinate();
        // The mask clears the sign bit, since a negative word cast to size_t would be huge. Sizes
        // run from 0 to 2199: a word of -1 becomes 32767 and gives 1967.
        const std::size_t size = static_cast<std::size_t>(in.word() & 0x7FFF) % 2200;
        constexpr std::size_t guard = 16;
        std::vector<std::uint8_t> buffer(size + guard, 0xA5);
        // The function is told only of the first size bytes; the 16 guard bytes behind them show
        // any write past the end.
        screen_read_block(left, top, right, bottom, std::span(buffer).first(size));
        check(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(size), buffer.end(),
                          [](std::uint8_t b) { return b == 0xA5; }),
              "screen_read_block writes nothing past the buffer");
        // A buffer of size 0 has no room for a NUL and is exempt. As the filler is 0xA5, a 0 found
        // here was written by the call.
        check(size == 0 ||
                  std::find(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size),
                            0) != buffer.begin() + static_cast<std::ptrdiff_t>(size),
              "the text read is ended by NUL inside the buffer");
        check(screen_of(sim) == before, "screen_read_block changes no cell");
        break;
      }
      case 10: {
        const int row = in.coordinate();
        const int column = in.coordinate();
        const int width = in.coordinate();
        // Step runs from -1 to 3, count from -1 to 10 and current from -1 to 12, so the menu also
        // meets a negative or zero count, more items than the three named, and a current item past
        // the last.
        const int step = in.byte() % 5 - 1;
        const int count = in.byte() % 12 - 1;
        const int current = in.byte() % 14 - 1;
        const std::uint8_t bar = in.byte();
        constexpr std::array<std::string_view, 3> items = {"^A~", "^B~", "^1~"};
        menu_hotkeys_of(items);
        // Up and Down moves, then a key that ends the menu.
        const std::uint8_t moves = in.byte() % 16;
        for (std::uint8_t i = 0; i < moves; ++i) {
          // The time carries on from one menu to the next, so each key comes later than all those
          // queued before it.
          key_time += 1'000'000;
          sim.key_code_at(key_time, (in.byte() & 1) != 0 ? key_up : key_down);
        }
        key_time += 1'000'000;
        constexpr std::uint8_t endings[] = {key_escape, key_enter, 'a', '1'};
        // The ending key has to be queued before menu_select is called, because no key can be
        // added while it runs.
        sim.key_code_at(key_time, endings[in.byte() % 4]);
        const int chosen = menu_select(row, column, width, step, count, current, bar);
        check(chosen == -1 || chosen >= 1, "the menu gives an item, a slot or -1");
        break;
      }
      default:
        break;
    }
  }
  // Tested once after all operations: a write that strays into neighbouring program state may
  // leave the screen as expected. The cast limits the comparison to the record part of the
  // settings.
  check(static_cast<const SettingsRecord&>(settings) == settings_initial_values,
        "the toolkit leaves the settings alone");
  check(std::all_of(trainer.text_buffer.begin(), trainer.text_buffer.end(),
                    [](std::uint8_t b) { return b == 0; }),
        "the toolkit leaves the practice text alone");
}

}  // namespace beeplo::fuzz
