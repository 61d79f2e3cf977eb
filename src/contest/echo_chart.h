// The echo ladder's chart: a call as the operator keyed it on the hand key
// drawn under its ideal keying, at one scale, as two rows of a strip chart
// on the graphics page (shown as sixel images where the terminal has them,
// else in eighth-block cells), so that the operator sees where a dash ran
// long or a gap short. Both rows start at their first key-down; one pixel
// column is the same length of time in both, chosen so that the longer of
// the two fills the chart's width.
#pragma once

#include <string>
#include <vector>

#include "morse/over_reading.h"
#include "platform/keyed_signal.h"

namespace beeplo {

// The chart's place on the page: text rows (8 pixels each) and the pixel
// columns of its time axis.
inline constexpr int echo_chart_ideal_row = 5;
inline constexpr int echo_chart_keyed_row = 6;
inline constexpr int echo_chart_left = 64;  // after the rows' names
inline constexpr int echo_chart_right = 632;

// Key-downs as pixel columns, [from, to).
struct PixelRun {
  int from = 0;
  int to = 0;
  bool operator==(const PixelRun&) const = default;
};

// Scheduled marks (times from the keying's start, ns) as key-downs and the
// key-ups after them, in ms; the last key-up is 0.
std::vector<KeyMark> key_marks_of(const std::vector<platform::SignalMark>& marks);

// How long the keying lasts, in ms, from its first key-down to its last
// key-up (the pause after the last mark not counted).
double keying_ms(const std::vector<KeyMark>& marks);

// The key-downs of a keying as pixel columns from `left`, at `ms_per_pixel`;
// every mark at least one column wide, none past `right`.
std::vector<PixelRun> strip_runs(const std::vector<KeyMark>& marks, double ms_per_pixel, int left,
                                 int right);

struct EchoChart {
  std::vector<KeyMark> ideal;      // the call as the program keyed it
  std::vector<KeyMark> keyed;      // as the operator keyed it back
  std::string title;               // the top row: the call and the verdict
  std::vector<std::string> lines;  // under the chart: the fist's figures
  std::string foot;                // the last row: the keys
};

// Shows the chart on the graphics page until a key, and gives the key; 0
// when the graphics mode cannot be shown (nothing drawn, no key taken).
// Comes back in the 80 x 25 text mode, the text screen as it was.
int echo_chart_show(const EchoChart& chart);

}  // namespace beeplo
