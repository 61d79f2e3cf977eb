/*
 * Maps a PC text attribute to a terminal colour pair with bold, reverse and blank flags, at one of
 * three colour depths. colour_depth picks the depth, colour_pairs lists the pairs to set up for
 * it, and cell_style names a pair from that list for a cell, or pair 0 in monochrome. Both use the
 * same numbering functions, whose ranges must fit the limits in colour_depth.
 */
#include "platform/linux/cell_style.h"

#include <array>

namespace beeplo::platform {

namespace {

// PC order: black, blue, green, cyan, red, magenta, brown, light grey.
// ANSI order: black, red, green, yellow, blue, magenta, cyan, white.
constexpr std::array<int, 8> ansi_of_pc = {0, 4, 2, 6, 1, 5, 3, 7};

short sixteen_pair(int foreground, int background) {
  // Pairs run from 1 to 128 and leave pair 0 alone, so 129 are needed: light grey on black is 1 +
  // 0 + 7 = 8, white on light grey 1 + 112 + 15 = 128.
  return static_cast<short>(1 + background * 16 + foreground);
}
short eight_pair(int foreground, int background) {
  return static_cast<short>(background * 8 + foreground);
}

}  // namespace

ColourDepth colour_depth(bool has_colours, int colours, int colour_pairs) {
  if (!has_colours) return ColourDepth::none;
  if (colours >= 16 && colour_pairs >= 1 + 8 * 16) return ColourDepth::sixteen;
  if (colours >= 8 && colour_pairs >= 64) return ColourDepth::eight;
  return ColourDepth::none;
}

int terminal_colour(int pc_colour) {
  // The bright bit is carried over unchanged: PC 12, bright red, takes entry 4 of the table, which
  // is 1, plus 8, giving 9.
  return ansi_of_pc[static_cast<std::size_t>(pc_colour & 7)] + (pc_colour & 8);
}

CellStyle cell_style(std::uint8_t attribute, ColourDepth depth) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  CellStyle style;
  switch (depth) {
    case ColourDepth::sixteen:
      style.pair = sixteen_pair(foreground, background);
      break;
    case ColourDepth::eight:
      style.bold = (foreground & 8) != 0;
      // Dark grey (8) counts as black here too, since its lower three bits are 0.
      if ((foreground & 7) == 0 && background == 0) {
        // Pair 0 is the terminal's own colours, so black on black has no
        // pair: a blank on black looks the same.
        style.pair = eight_pair(7, 0);
        style.bold = false;
        style.blank = true;
      } else {
        style.pair = eight_pair(foreground & 7, background);
      }
      break;
    case ColourDepth::none:
      style.bold = (foreground & 8) != 0;
      style.reverse = background != 0;
      // Only black on black vanishes; dark grey on black (0x08) stays visible as bold, and 0x70
      // becomes reverse video.
      style.blank = foreground == 0 && background == 0;
      break;
  }
  return style;
}

std::vector<ColourPair> colour_pairs(ColourDepth depth) {
  std::vector<ColourPair> pairs;
  if (depth == ColourDepth::sixteen) {
    for (int background = 0; background < 8; ++background) {
      for (int foreground = 0; foreground < 16; ++foreground) {
        pairs.push_back({sixteen_pair(foreground, background),
                         static_cast<short>(terminal_colour(foreground)),
                         static_cast<short>(terminal_colour(background))});
      }
    }
  } else if (depth == ColourDepth::eight) {
    for (int background = 0; background < 8; ++background) {
      for (int foreground = 0; foreground < 8; ++foreground) {
        if (foreground == 0 && background == 0) continue;
        pairs.push_back({eight_pair(foreground, background),
                         static_cast<short>(terminal_colour(foreground)),
                         static_cast<short>(terminal_colour(background))});
      }
    }
  }
  return pairs;
}

}  // namespace beeplo::platform
