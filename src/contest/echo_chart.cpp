/*
 * Draws two keyings, the one sent and the one keyed back, as strips of pixels one above the other
 * at a common time scale. key_marks_of turns the platform's key times into the durations the other
 * functions take; keying_ms measures them to set the scale, strip_runs places them in pixel
 * columns and strip_draw paints those. Showing the chart switches the display to graphics and
 * returns it to text before leaving.
 */
#include "contest/echo_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/machine.h"
#include "screen/keyboard.h"

namespace beeplo {

namespace {

constexpr double ms_per_ns = 1e-6;
constexpr int title_row = 1;
constexpr int caption_row = 3;
constexpr int first_line_row = 9;
constexpr int foot_row = 24;
// The pixel rows of a strip inside its text row: 6 of the 8, a dark row
// above and below, so that the two strips read apart in an image.
constexpr int strip_top = 1;
constexpr int strip_height = 6;

void strip_draw(int text_row, const std::vector<PixelRun>& runs) {
  platform::Machine& m = platform::machine();
  const int top = text_row * platform::graphics_cell_pixels + strip_top;
  for (const PixelRun& run : runs) {
    for (int x = run.from; x < run.to; ++x) {
      for (int y = top; y < top + strip_height; ++y)
        m.pixel_set(x, y, platform::graphics_foreground);
    }
  }
}

}  // namespace

std::vector<KeyMark> key_marks_of(const std::vector<platform::SignalMark>& marks) {
  std::vector<KeyMark> out;
  out.reserve(marks.size());
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const double down = static_cast<double>(marks[i].up - marks[i].down) * ms_per_ns;
    // The gap runs to the next mark's start; the last mark has none and gets 0. Marks at 0-60 ms
    // and 120-300 ms give {60, 60} and {180, 0}.
    const double up =
        i + 1 < marks.size() ? static_cast<double>(marks[i + 1].down - marks[i].up) * ms_per_ns : 0;
    out.push_back({down, up});
  }
  return out;
}

double keying_ms(const std::vector<KeyMark>& marks) {
  double length = 0;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    length += marks[i].down;
    // The gap after the last mark is left out, so that a trailing pause does not shrink the chart.
    if (i + 1 < marks.size()) length += marks[i].up;
  }
  return length;
}

std::vector<PixelRun> strip_runs(const std::vector<KeyMark>& marks, double ms_per_pixel, int left,
                                 int right) {
  std::vector<PixelRun> runs;
  if (ms_per_pixel <= 0) return runs;
  double t = 0;
  for (const KeyMark& mark : marks) {
    // Both ends are rounded from the running time, not added up from rounded widths, so errors do
    // not pile up. With left 100 and 10 ms per pixel, {60, 60} and {180, 0} give columns 100-106
    // and 112-130, the end excluded.
    int from = left + static_cast<int>(std::lround(t / ms_per_pixel));
    int to = left + static_cast<int>(std::lround((t + mark.down) / ms_per_pixel));
    // A mark shorter than a column still shows, after the one before.
    if (!runs.empty()) from = std::max(from, runs.back().to);
    // At least one column wide, then cut at the right edge; the check below drops a mark that
    // starts at or past it, so no stored run is empty.
    to = std::min(std::max(to, from + 1), right);
    if (from >= right) break;
    runs.push_back({from, to});
    t += mark.down + mark.up;
  }
  return runs;
}

int echo_chart_show(const EchoChart& chart) {
  platform::Machine& m = platform::machine();
  // Without the graphics mode the text mode is set again and 0 returned, with no key waited for.
  if (!m.display_mode_set(platform::DisplayMode::graphics_640x200)) {
    m.display_mode_set(platform::DisplayMode::text_80x25);
    return 0;
  }
  m.graphics_clear();
  // The longer keying fills the width and the shorter ends earlier, which keeps their timing
  // comparable. With no marks at all the scale falls back to 1, avoiding a scale of zero.
  const double length = std::max(keying_ms(chart.ideal), keying_ms(chart.keyed));
  const double ms_per_pixel = length > 0 ? length / (echo_chart_right - echo_chart_left) : 1;
  constexpr std::uint8_t lit = platform::graphics_foreground;
  m.display_text(title_row, 1, lit, chart.title);
  char caption[96];
  std::snprintf(caption, sizeof caption,
                "Sent (above) and keyed back (below), at one scale: a cell is %.0f ms",
                ms_per_pixel * platform::graphics_cell_pixels);
  m.display_text(caption_row, 1, lit, caption);
  m.display_text(echo_chart_ideal_row, 1, lit, "sent");
  m.display_text(echo_chart_keyed_row, 1, lit, "keyed");
  strip_draw(echo_chart_ideal_row,
             strip_runs(chart.ideal, ms_per_pixel, echo_chart_left, echo_chart_right));
  strip_draw(echo_chart_keyed_row,
             strip_runs(chart.keyed, ms_per_pixel, echo_chart_left, echo_chart_right));
  int row = first_line_row;
  for (const std::string& line : chart.lines) {
    // Lines past row 22 are dropped, leaving room for 14 and a blank row above the foot.
    if (row >= foot_row - 1) break;
    m.display_text(row++, 1, lit, line);
  }
  m.display_text(foot_row, 1, lit, chart.foot);
  const int key = key_wait();
  m.display_mode_set(platform::DisplayMode::text_80x25);
  return key;
}

}  // namespace beeplo
