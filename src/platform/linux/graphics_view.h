// The terminal presenter's graphics page: the machine's 640 x 200 page shown
// on the terminal, as a sixel image where the terminal shows sixel graphics
// (sixel.h), as character cells in any other UTF-8 terminal
// (graphics_cells.h).
//
// The view lives on the presenter thread, beside the text page, and makes
// its ncurses calls and terminal writes there. It looks at the page a few
// times a second (the program's thread only stores into it) and draws what
// changed since it last drew: the cells that changed, or for sixel one image
// of just the changed text cells, transparent elsewhere. Text on the page is
// drawn as text, in its cells.
#pragma once

#include <array>
#include <cstdint>

#include "platform/graphics_page.h"
#include "platform/linux/cell_style.h"
#include "platform/linux/sixel.h"
#include "platform/machine.h"

namespace beeplo::platform {

enum class GraphicsRendering : std::uint8_t { none, cells, sixel };

// The size of a terminal cell for the sixel image: the one the terminal
// reported (CSI 16 t), else the terminal's size in pixels over its cells
// (the window size's pixels, which xterm fills in), else 10 x 20; made
// smaller where the whole page would not fit into the largest image the
// terminal takes (as it reported, else 1000 x 1000, xterm's default).
// Sizes of 0 are not known.
SixelCell sixel_cell_choose(SixelCell reported, int window_width_pixels, int window_height_pixels,
                            int window_columns, int window_rows, SixelCell largest_image);

class GraphicsView {
 public:
  GraphicsView(const GraphicsPage& page, int terminal_fd) : page_(page), fd_(terminal_fd) {}

  // Shows the page from the next frame on, which draws it whole.
  // `utf8`: text is drawn in Unicode glyphs, else in ASCII stand-ins.
  void start(GraphicsRendering rendering, SixelCell cell, ColourDepth depth, bool utf8);
  // Takes the page off the terminal (for sixel, leaves the display mode);
  // the caller draws the text page whole next, which erases the images.
  void end();
  GraphicsRendering rendering() const { return rendering_; }
  bool shown() const { return rendering_ != GraphicsRendering::none; }
  SixelCell cell() const { return cell_; }
  // A new terminal cell for the sixel image; the next frame is whole.
  void cell_set(SixelCell cell);
  // How long the page is left between two looks.
  Nanoseconds interval() const;
  // Draws what changed since the last frame, or everything after the
  // screen was erased (`whole`); ends with the terminal up to date.
  void frame(bool whole);

 private:
  void cells_frame(bool whole);
  void sixel_frame(bool whole);
  // Draws one cell through ncurses.
  void cell_draw(int row, int column, char32_t glyph, std::uint8_t attribute, bool inverse);
  void text_draw(int row, int column, Cell text);

  const GraphicsPage& page_;
  const int fd_;
  GraphicsRendering rendering_ = GraphicsRendering::none;
  SixelCell cell_;
  ColourDepth depth_ = ColourDepth::none;
  bool utf8_ = true;
  bool whole_pending_ = true;
  // What each cell shows, as last drawn: for the cells, its glyph and
  // inverse bit or its text; for sixel, its text or its 8 x 8 pixels.
  static constexpr std::size_t cell_count = graphics_text_rows * graphics_text_columns;
  std::array<std::uint32_t, cell_count> shown_glyphs_{};
  std::array<std::uint16_t, cell_count> shown_text_{};
  std::array<std::uint64_t, cell_count> shown_pixels_{};
};

}  // namespace beeplo::platform
