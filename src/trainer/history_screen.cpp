/*
 * Draws the stored practices as two bar charts in screen cells and waits for a key to leave.
 * history_screen loads the course and the history, then hands trainer.history to history_draw,
 * which puts up the frame, the two charts and the bottom line in that order. Both charts go
 * through bar_draw, which turns a percentage into half cells and writes them to the machine's
 * screen. The lower chart also takes its character order from trainer.course, so the course is
 * loaded before anything is drawn.
 */
#include "trainer/history_screen.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "screen/keyboard.h"
#include "screen/screen_text.h"
#include "text/calendar.h"
#include "trainer/course_storage.h"
#include "trainer/history_storage.h"
#include "trainer/trainer_state.h"

namespace beeplo {

namespace {

constexpr std::string_view title = "* * * *  P R A C T I C E   H I S T O R Y  * * * *";
constexpr std::uint8_t full_block = 0xDB;
constexpr std::uint8_t lower_half = 0xDC;
constexpr std::uint8_t dot = 0xFA;
constexpr std::uint8_t green = 0x0A;
constexpr std::uint8_t yellow = 0x0E;
constexpr std::uint8_t red = 0x0C;
constexpr int label_column = 4;
constexpr int chart_column = 10;
constexpr int practices_top = 6;
constexpr int practices_rows = 8;
constexpr int characters_top = 16;
constexpr int characters_rows = 6;
constexpr int key_row = 24;

std::uint8_t colour_of(int percent) {
  if (percent >= koch_pass_percent) return green;
  if (percent >= 70) return yellow;
  return red;
}

// A bar of `percent` in a column of `rows` cells from `top` down, in half
// cells; a dot where the empty column passes the 90 % line (if `line`).
void bar_draw(int top, int rows, int column, int width, int percent, bool line) {
  platform::Machine& m = platform::machine();
  // Rounded to the nearest half cell: 54 % of 8 rows is (864 + 50) / 100 = 9 halves, four full
  // cells with a lower half on top. A percent of -1 comes to 0 halves, an empty column.
  const int halves = (percent * rows * 2 + 50) / 100;
  // The cell just above a 90 % bar: 8 rows from row 6 give 14 halves, 7 cells, so row 13 - 7 = 6.
  const int line_row = top + rows - 1 - (koch_pass_percent * rows * 2 / 100) / 2;
  for (int r = 0; r < rows; ++r) {
    const int row = top + r;
    const int from_bottom = rows - 1 - r;  // 0 the lowest cell
    std::uint8_t glyph = ' ';
    std::uint8_t attribute = colour_of(percent);
    // The cell at from_bottom holds halves 2 * from_bottom + 1 and + 2: both reached fill it, the
    // first alone gives the lower half.
    if (halves >= 2 * from_bottom + 2) {
      glyph = full_block;
    } else if (halves == 2 * from_bottom + 1) {
      glyph = lower_half;
    } else if (line && row == line_row) {
      glyph = dot;
      attribute = attribute_normal;
    } else if (halves == 0 && percent >= 0 && from_bottom == 0) {
      // In 8 rows 0 to 3 % round to no halves. The test for percent >= 0 keeps this mark out of
      // the gap columns, drawn with -1.
      glyph = '_';  // nothing right: still a bar to see
    }
    for (int w = 0; w < width; ++w) m.cell_write(screen_index(row, column + w), {glyph, attribute});
  }
}

std::string date_and_time(std::int64_t seconds) {
  std::string text = text::time_text(seconds);  // YYYY-MM-DDTHH:MM:SSZ
  return text.substr(0, 10) + ' ' + text.substr(11, 5);
}

void practices_draw(const std::vector<PracticeRecord>& records) {
  // Index of the oldest practice shown: 50 records start at 14, 36 or fewer at 0.
  const std::size_t from =
      records.size() > history_chart_practices ? records.size() - history_chart_practices : 0;
  text_put(practices_top - 1, label_column, 60,
           "Accuracy of the last " + std::to_string(records.size() - from) + " practices, in %");
  text_put(practices_top, label_column, 5, "100");
  text_put(practices_top + practices_rows / 2, label_column, 5, " 50");
  text_put(practices_top + practices_rows - 1, label_column, 5, "  0");
  for (std::size_t i = from; i < records.size(); ++i) {
    const int column = chart_column + static_cast<int>(i - from) * 2;
    bar_draw(practices_top, practices_rows, column, 1, records[i].percent(), true);
    bar_draw(practices_top, practices_rows, column + 1, 1, -1, true);  // the gap, dotted
  }
  if (records.empty()) {
    text_put(practices_top + 2, chart_column, 60,
             "No practice checked yet: copy into the pad while the text is sent");
    // Leaves before records.back() and records[from], which an empty vector does not have.
    return;
  }
  const PracticeRecord& last = records.back();
  std::string span = date_and_time(records[from].time);
  if (records.size() - from > 1) span += " to " + date_and_time(last.time);
  span += ", last " + std::to_string(last.percent()) + " % at " + std::to_string(last.wpm) + " wpm";
  if (last.lesson != 0) span += ", lesson " + std::to_string(last.lesson);
  text_put(practices_top + practices_rows, label_column, 72, span);
}

void characters_draw(const std::vector<PracticeRecord>& records) {
  const CharacterCounts counts = recent_counts(records, history_chart_sessions);
  // The course's characters first, in its order, then any other sent.
  std::string characters;
  for (const char c : trainer.course.order) {
    // The mask keeps the index inside the 128 counts whatever byte the order holds.
    if (counts[static_cast<unsigned char>(c) & 0x7F].sent > 0) characters += c;
  }
  // Starts above the blank and the control codes; the find keeps a course character from getting a
  // second bar.
  for (std::size_t c = 0x21; c < counts.size(); ++c) {
    if (counts[c].sent > 0 && characters.find(static_cast<char>(c)) == std::string::npos) {
      characters += static_cast<char>(c);
    }
  }
  // Cut at the end, so characters outside the course go before those in it.
  characters.resize(std::min<std::size_t>(characters.size(), 33));
  text_put(characters_top - 1, label_column, 70,
           "Each character over the last " +
               std::to_string(std::min(records.size(), history_chart_sessions)) +
               " practices, in %");
  text_put(characters_top, label_column, 5, "100");
  text_put(characters_top + characters_rows - 1, label_column, 5, "  0");
  platform::Machine& m = platform::machine();
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const CharacterCount& count = counts[static_cast<unsigned char>(characters[i]) & 0x7F];
    const int column = chart_column + static_cast<int>(i) * 2;
    // No division by zero: both loops above let in only characters with sent > 0.
    bar_draw(characters_top, characters_rows, column, 1, count.right * 100 / count.sent, false);
    m.cell_write(screen_index(characters_top + characters_rows, column),
                 {static_cast<std::uint8_t>(characters[i]), attribute_normal});
  }
}

}  // namespace

void history_draw(const std::vector<PracticeRecord>& records) {
  full_frame(title);
  practices_draw(records);
  characters_draw(records);
  const std::string problem = history_problem();
  // A storage problem takes the place of the key hint; the keys work the same.
  const std::string keys = problem.empty() ? "Enter/Esc = Back" : problem;
  text_put(key_row, centred_column(keys.size()), static_cast<int>(keys.size()), keys);
}

void history_screen() {
  course_load();
  history_load();
  for (;;) {
    // Any key but Enter and Escape comes round to a fresh drawing.
    history_draw(trainer.history);
    const std::uint16_t key = key_wait();
    if (key == key_enter || key == key_escape) return;
  }
}

}  // namespace beeplo
