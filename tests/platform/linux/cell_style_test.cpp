/*
 * Checks how PC text attributes are shown on a terminal with sixteen colours, eight colours or
 * none. The depth is chosen first; it decides which colour pairs are set up and how an attribute
 * is turned into a pair with bold, reverse or blank, so pairs and styles must be made for the same
 * depth.
 */
#include "platform/linux/cell_style.h"

#include <gtest/gtest.h>

#include <set>

namespace beeplo::platform {
namespace {

TEST(CellStyle, DepthFollowsTheTerminalsColoursAndPairs) {
  EXPECT_EQ(colour_depth(true, 256, 65536), ColourDepth::sixteen);
  EXPECT_EQ(colour_depth(true, 16, 256), ColourDepth::sixteen);
  EXPECT_EQ(colour_depth(true, 16, 64), ColourDepth::eight) << "too few pairs for 16 x 8";
  EXPECT_EQ(colour_depth(true, 8, 64), ColourDepth::eight);
  EXPECT_EQ(colour_depth(true, 8, 32), ColourDepth::none);
  EXPECT_EQ(colour_depth(false, 256, 65536), ColourDepth::none);
}

// The two numberings swap the bits for red and blue and keep the bright bit: PC 1 becomes 4, 3
// becomes 6 and 9 becomes 12.
TEST(CellStyle, PcColoursMapToTheTerminalsColourNumbers) {
  // PC: black blue green cyan red magenta brown grey, then the bright ones.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(terminal_colour(c), expected[c]) << c;
}

// Every attribute has its own pair, and every pair it uses is set up with
// the attribute's colours; the pairs fit the terminal's count.
TEST(CellStyle, EveryAttributeUsesAPairSetUpWithItsColours) {
  struct Depth {
    ColourDepth depth;
    int pair_limit;
  };
  // Pair 0 is not set up. Sixteen by eight colours need pairs 1 to 128, hence the limit 129; with
  // 64 pairs, 63 are left for 8 x 8 combinations.
  for (const Depth d : {Depth{ColourDepth::sixteen, 129}, Depth{ColourDepth::eight, 64}}) {
    std::map<short, ColourPair> pairs;
    for (const ColourPair& p : colour_pairs(d.depth)) {
      EXPECT_GT(p.pair, 0);
      EXPECT_LT(p.pair, d.pair_limit);
      EXPECT_TRUE(pairs.emplace(p.pair, p).second) << "pair " << p.pair << " twice";
    }
    for (int a = 0; a < 256; ++a) {
      const CellStyle s = cell_style(static_cast<std::uint8_t>(a), d.depth);
      // The low four bits are the foreground and the next three the background: 0x1E is 14 on 1.
      const int foreground = a & 0x0F;
      const int background = (a >> 4) & 7;
      SCOPED_TRACE(testing::Message() << "attribute " << a);
      ASSERT_TRUE(pairs.count(s.pair)) << "pair " << s.pair << " is not set up";
      const ColourPair& p = pairs.at(s.pair);
      EXPECT_EQ(p.background, terminal_colour(background));
      // A blank cell shows no character, so just its background matters.
      if (s.blank) continue;
      if (d.depth == ColourDepth::sixteen) {
        EXPECT_EQ(p.foreground, terminal_colour(foreground));
        EXPECT_FALSE(s.bold);
      } else {
        // The bright bit cannot be a colour here and becomes bold: 12 is shown as colour 4 in
        // bold.
        EXPECT_EQ(p.foreground, terminal_colour(foreground & 7));
        EXPECT_EQ(s.bold, (foreground & 8) != 0);
      }
      EXPECT_EQ(cell_style(static_cast<std::uint8_t>(a ^ 0x80), d.depth), s) << "blink not shown";
    }
  }
}

// Black on black is the one combination without a pair. 0x08 counts as well, since its colour
// without the bright bit is black.
TEST(CellStyle, EightColoursHaveNoBlackOnBlackPairSuchCellsAreBlanks) {
  for (const std::uint8_t a : {std::uint8_t{0x00}, std::uint8_t{0x08}, std::uint8_t{0x80}}) {
    const CellStyle s = cell_style(a, ColourDepth::eight);
    EXPECT_TRUE(s.blank) << int{a};
  }
  EXPECT_FALSE(cell_style(0x07, ColourDepth::eight).blank);
  EXPECT_FALSE(cell_style(0x70, ColourDepth::eight).blank);
}

// The fields are pair, bold, reverse and blank. 0x78 has both the bright bit and a grey
// background, so it is bold and reversed.
TEST(CellStyle, MonochromeShowsBackgroundsReversedAndBrightBold) {
  EXPECT_EQ(cell_style(0x07, ColourDepth::none), (CellStyle{0, false, false, false}));
  EXPECT_EQ(cell_style(0x0F, ColourDepth::none), (CellStyle{0, true, false, false}));
  EXPECT_EQ(cell_style(0x70, ColourDepth::none), (CellStyle{0, false, true, false}));
  EXPECT_EQ(cell_style(0x78, ColourDepth::none), (CellStyle{0, true, true, false}));
  EXPECT_TRUE(cell_style(0x00, ColourDepth::none).blank);
}

}  // namespace
}  // namespace beeplo::platform
