// How a PC text attribute is drawn on a terminal with a given number of
// colours. Pure data, so that the mapping can be checked without a terminal.
#pragma once

#include <cstdint>
#include <vector>

namespace beeplo::platform {

enum class ColourDepth {
  none,     // monochrome: background as reverse video, bright as bold
  eight,    // eight colours: the bright bit as bold
  sixteen,  // sixteen or more: the PC's sixteen foreground colours
};

// The depth to use with a terminal's colour and colour-pair counts.
ColourDepth colour_depth(bool has_colours, int colours, int colour_pairs);

// The terminal's colour numbers (ANSI order) of the PC colours 0-15.
int terminal_colour(int pc_colour);

// How to draw a cell: a colour pair (0 = the terminal's default colours),
// bold and reverse video, and whether the character must be drawn as a blank
// because the terminal cannot show its colours (black on black in bold).
struct CellStyle {
  short pair = 0;
  bool bold = false;
  bool reverse = false;
  bool blank = false;
  bool operator==(const CellStyle&) const = default;
};

// Foreground in bits 0-3 (bit 3 bright), background in bits 4-6; the blink
// bit 7 is not shown.
CellStyle cell_style(std::uint8_t attribute, ColourDepth depth);

// The colour pairs that cell_style uses, to be set up once.
struct ColourPair {
  short pair;
  short foreground;
  short background;
};
std::vector<ColourPair> colour_pairs(ColourDepth depth);

}  // namespace beeplo::platform
