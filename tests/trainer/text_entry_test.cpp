#include "trainer/text_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "interrupt/interrupt_state.h"
#include "trainer/trainer_screen_test.h"

namespace beeplo {
namespace {

using testing::ms;

class TextEntryTest : public testing::TrainerScreenTest {
 protected:
  // The 23 rows of the page as the buffer gets them.
  static std::string page_of(const std::vector<std::string>& rows) {
    std::string text;
    for (int row = 0; row < 23; ++row) {
      std::string line = row < static_cast<int>(rows.size()) ? rows[row] : "";
      line.resize(80, ' ');
      text += line;
      if (row < 22) text += '\r';
    }
    return text;
  }
};

TEST_F(TextEntryTest, ThePageEditorStartsEmptyAndEscapeCopiesItsRows) {
  buffer_fill(std::string(3000, 'z'));  // an earlier text: not shown, overwritten
  std::vector<std::string> shown;
  int cursor_attribute = 0;
  probe([&] {
    for (int row = 0; row < 25; ++row) shown.push_back(sim.row_text(row));
    cursor_attribute = sim.cell(2, 0).attribute;
    EXPECT_EQ(sim.cell(0, 0).attribute, 0x70);
    EXPECT_EQ(sim.cell(0, 79).attribute, 0x70);
    EXPECT_EQ(sim.cell(1, 0).attribute, 0x07);
    EXPECT_EQ(interrupts.edit_capture, 1);
  });
  for (const char c : std::string("CQ CQ")) press({static_cast<std::uint8_t>(c)});
  press({key_enter, 'D', 'E', key_down, key_down, 'K', key_up, key_right, 'x'});
  // The bottom row: Enter goes back to its start, and past its last column
  // typing goes on over its start.
  for (int i = 0; i < 25; ++i) press({key_down});
  press({key_enter});
  for (int i = 0; i < 80; ++i) press({'a'});
  press({'b'});
  press({key_escape});
  const platform::Nanoseconds escape_at = at_;
  text_entry();
  EXPECT_EQ(sim.now(), escape_at) << "back at once";
  EXPECT_EQ(shown[0], " Escape = Back to Menu" + std::string(58, ' '));
  for (int row = 1; row < 25; ++row) EXPECT_EQ(shown[row], std::string(80, ' ')) << row;
  EXPECT_EQ(cursor_attribute, 0x70);
  EXPECT_EQ(interrupts.edit_capture, 0);
  // K two rows below DE, then Up, Right and x on the row between.
  std::vector<std::string> rows = {"CQ CQ", "DE", "    x", "  K"};
  rows.resize(23);
  rows[22] = "b" + std::string(79, 'a');
  const std::string text = buffer_text();
  ASSERT_EQ(text.size(), 1862u);
  EXPECT_EQ(text, page_of(rows));
  EXPECT_EQ(trainer.text_buffer[1863], 'z') << "the bytes behind the NUL stay";
}

TEST_F(TextEntryTest, EscapeAtOnceGives23RowsOfBlanks) {
  press({key_escape});
  text_entry();
  EXPECT_EQ(buffer_text(), page_of({}));
}

}  // namespace
}  // namespace beeplo
