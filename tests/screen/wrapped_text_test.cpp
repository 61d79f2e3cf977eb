/*
 * Checks the breaking of text into lines, the drawing of lines into a pane of fixed size, and an
 * input field built on both ideas. wrapped is tested as a plain function, while the pane and the
 * field draw on the simulated screen and are read back from it. The field changes its text on key
 * and shows it on draw, so a test must call draw before it looks at the cells.
 */
#include "screen/wrapped_text.h"

#include <string>
#include <vector>

#include "screen/keyboard.h"
#include "screen/wrapped_field.h"
#include "support/program_test.h"

namespace beeplo {
namespace {

TEST(WrappedTextTest, BreaksAtBlanksAndCutsWordsLongerThanALine) {
  struct Case {
    const char* text;
    std::size_t width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", 10, {}},
      {"   ", 10, {}},
      {"CQ CQ DE DL1ABC", 10, {"CQ CQ DE", "DL1ABC"}},
      {"  R   TNX  ", 10, {"R TNX"}},          // runs of blanks are one
      {"ABCDE FGHIJ", 5, {"ABCDE", "FGHIJ"}},  // a word exactly a line
      {"AB ABCDEFGHIJKL C", 5, {"AB", "ABCDE", "FGHIJ", "KL C"}},
      {"ABC", 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrapped(c.text, c.width), c.lines) << '"' << c.text << "\" in " << c.width;
  }
}

class WrappedPaneTest : public testing::ProgramTest {
 protected:
  std::string cells(int row, int column, int width) const {
    return sim.row_text(row - 1).substr(static_cast<std::size_t>(column - 1),
                                        static_cast<std::size_t>(width));
  }
};

TEST_F(WrappedPaneTest, OfMoreLinesThanRowsTheTailOrTheHeadStays) {
  const std::vector<std::string> lines = {"ONE", "TWO", "THREE"};
  lines_put(10, 5, 6, 2, lines, LinesKept::last);
  // Three lines for two rows: last drops ONE, first drops THREE. Short lines are filled with
  // blanks to the width of 6, which wipes older text.
  EXPECT_EQ(cells(10, 5, 6), "TWO   ");
  EXPECT_EQ(cells(11, 5, 6), "THREE ");
  lines_put(10, 5, 6, 2, lines, LinesKept::first);
  EXPECT_EQ(cells(10, 5, 6), "ONE   ");
  EXPECT_EQ(cells(11, 5, 6), "TWO   ");
  lines_put(10, 5, 6, 2, {"X"});
  EXPECT_EQ(cells(11, 5, 6), "      ") << "rows below the lines are blanked";
}

TEST_F(WrappedPaneTest, TheFieldTakesTheSignsOfAnOverUpToItsCapacity) {
  WrappedField field(15, 5, 8, 2, 12);
  for (const char c : std::string("  cq de, dl1abc? k!~")) field.key(static_cast<std::uint8_t>(c));
  // Letters are stored as capitals. The B is the twelfth sign, so the c after it no longer fits.
  EXPECT_EQ(field.text(), "CQ DE, DL1AB") << "no blank first, '!' and '~' refused, capacity 12";
  EXPECT_FALSE(field.key('X'));
  EXPECT_TRUE(field.key(key_backspace));
  field.draw();
  // Without the B the text has 11 signs, too many for a width of 8, so it breaks at the blank
  // after the comma.
  EXPECT_EQ(cells(15, 5, 8), "CQ DE,  ");
  EXPECT_EQ(cells(16, 5, 8), "DL1A    ");
  field.sent();
  EXPECT_EQ(field.text(), "");
  field.draw();
  EXPECT_EQ(cells(16, 5, 8), "DL1A    ") << "a sent over stays shown";
  field.key('R');
  field.draw();
  EXPECT_EQ(cells(15, 5, 8), "R       ");
}

}  // namespace
}  // namespace beeplo
