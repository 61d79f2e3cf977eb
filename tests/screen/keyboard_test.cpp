#include "screen/keyboard.h"

#include <cstring>
#include <string>
#include <vector>

#include "interrupt/interrupt_state.h"
#include "machine/hooks.h"
#include "platform/pc_keys.h"
#include "screen/screen.h"
#include "screen/toolkit_state.h"
#include "support/program_test.h"

namespace beeplo {
namespace {

using platform::KeyEvent;
using platform::Nanoseconds;
using platform::SimEventKind;
using testing::ms;
namespace scan = platform::scan;

// The keyboard as the program has it while it runs: the handler installed.
class KeyboardTest : public testing::ProgramTest {
 protected:
  KeyboardTest() { hooks_install(keyboard_handler); }
  ~KeyboardTest() override { hooks_remove(); }

  // Scripts a key by its key code, from now on every 10 ms.
  void press(std::uint8_t key_code) {
    at_ += ms(10);
    sim.key_code_at(at_, key_code);
  }
  void release(std::uint8_t key_code) {
    at_ += ms(10);
    const std::uint8_t code =
        (key_code & 0x80) ? (key_code & 0x7F) : platform::scan_code_for_character(key_code);
    sim.key_at(at_, platform::key_release(code));
  }
  void type(std::string_view text) {
    for (const char c : text) press(static_cast<std::uint8_t>(c));
  }
  // Lets everything scripted so far happen.
  void settle() { sim.wait_until(at_ + ms(5)); }

  Nanoseconds at_ = 0;
};

TEST_F(KeyboardTest, CaptureSlotHoldsOnlyTheLatestInterruptsKey) {
  interrupts.edit_capture = 1;

  // Pressed and released before any reader looks: the release empties it.
  press('a');
  release('a');
  settle();
  EXPECT_EQ(key_poll(), 0);

  // Not taken: the next key overwrites it; taking it clears the slot.
  type("bc");
  settle();
  EXPECT_EQ(key_poll(), 'c');
  EXPECT_EQ(key_poll(), 0);
  EXPECT_FALSE(sim.console_char_waiting()) << "capture mode leaves nothing in the buffer";

  // An entry with the character byte 0xE0 is an extended key, whatever its
  // scan code.
  sim.key_at(at_ += ms(10), KeyEvent{scan::up, 0x48E0});
  sim.key_at(at_ += ms(10), KeyEvent{scan::enter, 0x1CE0});
  settle();
  EXPECT_EQ(key_poll(), 0x9C);
}

TEST_F(KeyboardTest, KeysWaitingWhenCaptureBeginsGoAsOneWithTheNextKey) {
  type("abc");
  settle();
  interrupts.edit_capture = 1;
  press('d');
  settle();
  EXPECT_EQ(key_poll(), 'a') << "the oldest waiting entry";
  EXPECT_EQ(key_poll(), 0);
  EXPECT_FALSE(sim.console_char_waiting()) << "b, c and d are gone";
}

// A reader called where interrupts are already disabled (as the edit pane
// will, from inside the keyboard interrupt) takes the slot at once; a reader
// that would wait there fails instead of hanging.
TEST_F(KeyboardTest, ReadersWithInterruptsAlreadyDisabled) {
  interrupts.edit_capture = 1;
  press('q');
  settle();
  {
    const platform::InterruptsDisabled disabled;
    EXPECT_EQ(key_poll(), 'q');
    EXPECT_EQ(key_poll_fkeys(), 0);
    EXPECT_THROW(key_wait(), platform::InterruptLockError);
  }
  interrupts.edit_capture = 0;
  press('r');
  settle();
  {
    const platform::InterruptsDisabled disabled;
    EXPECT_THROW(key_poll(), platform::InterruptLockError)
        << "the console read, although a key is waiting";
  }
  EXPECT_EQ(key_poll(), 'r');
}

TEST_F(KeyboardTest, FunctionKeyNumberOutlivesItsKeyUntilAReaderTakesAKey) {
  interrupts.edit_capture = 1;
  // F5 pressed and released unseen: the key is gone, its number is not.
  press(key_f1 + 4);
  release(key_f1 + 4);
  settle();
  EXPECT_EQ(interrupts.last_key, 0);
  EXPECT_EQ(interrupts.last_function_key, 5);
  EXPECT_EQ(key_poll_fkeys(), 0) << "nothing to take: the number stays";
  EXPECT_EQ(interrupts.last_function_key, 5);
  press('a');
  settle();
  EXPECT_EQ(key_poll_fkeys(), 5) << "reported for the next key taken";
  EXPECT_EQ(interrupts.last_function_key, 0);

  // F3 and then a, neither taken.
  press(key_f1 + 2);
  press('a');
  settle();
  EXPECT_EQ(key_poll_fkeys(), 3);

  // Esc is reported as itself, and clears a pending number with it.
  press(key_f1 + 6);
  press(key_escape);
  settle();
  EXPECT_EQ(key_poll_fkeys(), key_escape);
  press('b');
  settle();
  EXPECT_EQ(key_poll_fkeys(), 0);

  // key_poll takes a key the same way and forgets the number.
  press(key_f1 + 1);
  press('z');
  settle();
  EXPECT_EQ(key_poll(), 'z');
  EXPECT_EQ(interrupts.last_function_key, 0);
}

TEST_F(KeyboardTest, ReadersReportKeyCodesInBothModes) {
  struct Case {
    std::uint8_t key;
    std::uint16_t poll;
    std::uint8_t fkeys_console;
    std::uint8_t fkeys_capture;
  };
  const Case cases[] = {
      {'a', 'a', 'a', 0},
      {'Y', 'Y', 'Y', 0},
      {key_enter, key_enter, key_enter, 0},
      {key_escape, key_escape, key_escape, key_escape},
      {key_up, 0xC8, 0xC8, 0},
      {key_down, 0xD0, 0xD0, 0},
      {key_left, 0xCB, 0xCB, 0},
      {key_right, 0xCD, 0xCD, 0},
      {key_insert, 0xD2, 0xD2, 0},
      {key_delete, 0xD3, 0xD3, 0},
      {key_f1, 0xBB, 1, 1},
      {key_f10, 0xC4, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    for (const std::uint8_t capture : {std::uint8_t{0}, std::uint8_t{1}}) {
      interrupts.edit_capture = capture;
      EXPECT_EQ(key_poll(), 0);
      EXPECT_EQ(key_poll_fkeys(), 0);
      press(c.key);
      settle();
      EXPECT_EQ(key_poll(), c.poll) << "capture " << int{capture};
      EXPECT_EQ(key_poll(), 0);
      press(c.key);
      settle();
      EXPECT_EQ(key_poll_fkeys(), capture ? c.fkeys_capture : c.fkeys_console)
          << "capture " << int{capture};
      EXPECT_EQ(key_poll_fkeys(), 0);
    }
  }
}

TEST_F(KeyboardTest, ConsoleKeysWaitInTheBufferForThePollingReaders) {
  press(key_f1 + 9);
  press('q');
  press(key_up);
  settle();
  EXPECT_EQ(key_poll_fkeys(), 10);
  EXPECT_EQ(key_poll(), 'q');
  EXPECT_EQ(key_poll(), key_up);
  EXPECT_EQ(key_poll(), 0);
}

TEST_F(KeyboardTest, KeyWaitDiscardsKeysTypedBeforeAndWaitsForANewOne) {
  for (const std::uint8_t capture : {std::uint8_t{0}, std::uint8_t{1}}) {
    SCOPED_TRACE(int{capture});
    interrupts.edit_capture = capture;
    press('a');
    press(key_f1 + 3);
    settle();
    sim.cell_write(0, {'?', 0x07});  // what asks for the key, drawn after them
    press(key_down);
    const Nanoseconds down_at = at_;
    EXPECT_EQ(key_wait(), key_down);
    EXPECT_EQ(sim.now(), down_at) << "taken as it came";
    EXPECT_EQ(interrupts.last_function_key, 0);

    press(key_f1 + 6);
    EXPECT_EQ(key_wait(), 0xC1) << "an F-key comes back as its key code";
    EXPECT_EQ(interrupts.last_key, 0);
    EXPECT_EQ(interrupts.last_function_key, 0);
  }
}

// A key typed once the screen shows what asks for it, before the program
// waits for it (a box drawn a moment earlier), is that screen's: it is
// taken, and only what came before the drawing is discarded; in capture
// mode too, where the slot holds one key.
TEST_F(KeyboardTest, KeyWaitKeepsAKeyTypedSinceTheScreenChanged) {
  for (const std::uint8_t capture : {std::uint8_t{0}, std::uint8_t{1}}) {
    SCOPED_TRACE(int{capture});
    interrupts.edit_capture = capture;
    type("ab");
    settle();
    sim.cell_write(0, {'?', 0x07});
    press('y');
    settle();
    EXPECT_EQ(key_wait(), 'y');
    // Nothing typed since the screen changed: the wait waits for a new key.
    press('n');
    settle();
    sim.cell_write(1, {'?', 0x07});
    press('z');
    const Nanoseconds z_at = at_;
    EXPECT_EQ(key_wait(), 'z');
    EXPECT_EQ(sim.now(), z_at);
  }
  // Keys typed after the drawing wait in the buffer in order.
  interrupts.edit_capture = 0;
  sim.cell_write(2, {'?', 0x07});
  press('y');
  press(key_down);
  settle();
  EXPECT_EQ(key_wait(), 'y');
  EXPECT_EQ(key_wait(), key_down);
}

// The cells of a 0-based row from a column on, as text.
std::string cells_text(const platform::SimMachine& sim, int row, int column, int count) {
  return sim.row_text(row).substr(static_cast<std::size_t>(column),
                                  static_cast<std::size_t>(count));
}

TEST_F(KeyboardTest, LinePromptBlanksTheFieldShowsTheCursorAndKeepsTheAttributes) {
  for (int column = 0; column < 80; ++column) {
    sim.cell_write(7 * 80 + column, platform::Cell{'x', 0x17});
  }
  type("zz");  // typed ahead: discarded
  settle();
  at_ = ms(500);
  bool probed = false;
  sim.probe_at(ms(400), [&] {
    probed = true;
    EXPECT_EQ(cells_text(sim, 7, 14, 11), "File name: ");
    EXPECT_EQ(cells_text(sim, 7, 25, 36), std::string(36, ' '));
    EXPECT_EQ(cells_text(sim, 7, 61, 19), std::string(19, 'x'));
    EXPECT_EQ(sim.cursor_row(), 7);
    EXPECT_EQ(sim.cursor_column(), 25) << "column 26, right after the prompt";
    EXPECT_EQ(sim.cursor_type(), cursor_shape_visible);
    EXPECT_EQ(interrupts.line_prompt_active, 1);
  });
  type("hello\r");
  EXPECT_EQ(line_prompt(8, 15, 35, "File name: "), 5);
  EXPECT_TRUE(probed);
  EXPECT_STREQ(reinterpret_cast<const char*>(toolkit.line_buffer.text.data()), "hello");
  EXPECT_EQ(toolkit.line_buffer.maximum, 36);
  EXPECT_EQ(cells_text(sim, 7, 25, 6), "hello ");
  for (int column = 0; column < 80; ++column) {
    EXPECT_EQ(sim.cell(7, column).attribute, 0x17) << "column " << column;
  }
  EXPECT_EQ(sim.cursor_type(), cursor_shape_hidden);
  EXPECT_EQ(interrupts.line_prompt_active, 0);
}

TEST_F(KeyboardTest, LinePromptEditsRefusesPastItsLengthAndIgnoresEsc) {
  // a b c fill the field, d is refused with a beep, Backspace takes c back,
  // Esc does nothing, x goes in, Enter ends.
  type("abcd\b");
  press(key_escape);
  type("x\r");
  EXPECT_EQ(line_prompt(3, 1, 3, ">"), 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(toolkit.line_buffer.text.data()), "abx");
  EXPECT_EQ(sim.events_of(SimEventKind::beep).size(), 1u);
  EXPECT_EQ(cells_text(sim, 2, 0, 6), ">abx  ");

  // Once the line is in, Esc is a key again.
  press(key_escape);
  EXPECT_EQ(key_wait(), key_escape);
}

TEST_F(KeyboardTest, LinePromptAcceptsAnEmptyLineAndAtMost81Characters) {
  type("\r");
  EXPECT_EQ(line_prompt(1, 1, 10, ""), 0);
  EXPECT_EQ(toolkit.line_buffer.text[0], 0);

  type(std::string(90, 'k') + "\r");
  EXPECT_EQ(line_prompt(1, 1, 200, ""), 81);
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(toolkit.line_buffer.text.data())), 81u);
}

TEST_F(KeyboardTest, NumberPromptReadsTheLowSixteenBitsOfADecimalNumber) {
  struct Case {
    std::string typed;
    std::int16_t expected;
  };
  const Case cases[] = {
      {"", 0},           {"380", 380},     {"99999", -31073}, {"12a", 12},
      {"-", 0},          {"abc", 0},       {"  -42", -42},    {"+7", 7},
      {"32768", -32768}, {"65535", -1},    {"123456", 12345},  // the sixth digit is refused
      {"00042", 42},     {"-9999", -9999},
  };
  for (const Case& c : cases) {
    type(c.typed + "\r");
    EXPECT_EQ(number_prompt(10, 20, "Loop speed: "), c.expected) << '"' << c.typed << '"';
  }
}

}  // namespace
}  // namespace beeplo
