/*
 * Runs the results window after a send practice. copy_check_after_practice reads the pad off the
 * screen, checks it, adds the practice to the history, then redraws the window after each key
 * until one of them leaves it. The window is drawn from the check and the shared trainer state. K
 * and W change that state: they fill new groups and set trainer.practice_lesson, the lesson the
 * next practice counts for. So the record must be made before a key is taken, and the course
 * loaded before anything is drawn.
 */
#include "trainer/copy_check_screen.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "morse/morse_state.h"
#include "screen/edit_pane.h"
#include "screen/keyboard.h"
#include "screen/screen_text.h"
#include "screen/toolkit_state.h"
#include "settings/trainer_files.h"
#include "trainer/course_storage.h"
#include "trainer/history_screen.h"
#include "trainer/history_storage.h"
#include "trainer/koch_course.h"
#include "trainer/random_groups.h"
#include "trainer/trainer_state.h"

namespace beeplo {

namespace {

constexpr std::string_view title = "* * * *  C O P Y   C H E C K  * * * *";
constexpr char arrow = 0x1A;             // → in the cells' code page
constexpr std::uint8_t gap_cell = 0xB0;  // a light shade
constexpr int label_column = 4;
constexpr int text_column = 14;
constexpr int text_width = 62;
// The "Sent" row of each pair; "Copied" goes right below it and one row stays free. The free row
// after the last pair, 11 + 2 = 13, takes the note on scrolling.
constexpr std::array<int, 3> lined_up_rows = {5, 8, 11};
constexpr int accuracy_row = 14;
constexpr int first_error_row = 16;
constexpr int error_rows = 3;
constexpr int work_on_row = 20;
constexpr int course_row = 21;
constexpr int problem_row = 22;
constexpr int key_row = 24;

// The pad of the send practice: screen rows 15 to 25.
constexpr int pad_top = 14;
// Rows count from 0 here and both ends belong to the pad: 24 - 14 + 1 = 11 rows.
constexpr int pad_bottom = 24;
constexpr int pad_columns = 80;

// Rounded up, so a part row counts: 62 cells are 1 row, 63 are 2, and none are 0.
std::size_t lined_up_row_count(const CopyCheck& check) {
  return (check.sent_row.size() + text_width - 1) / text_width;
}

// The first row shown at first: the one of the first error, as far down
// as three rows can be shown.
std::size_t lined_up_first(const CopyCheck& check) {
  const std::size_t rows = lined_up_row_count(check);
  if (rows <= lined_up_rows.size()) return 0;
  std::size_t at = 0;
  while (at < check.sent_row.size() && check.sent_row[at] == check.copied_row[at]) ++at;
  // 300 cells make 5 rows, so the window can start at row 2 at the latest (from 0). A first error
  // in cell 70 starts it at row 1, one in cell 250 (row 4) at row 2. Without an error `at` is the
  // length, and the limit holds it as well.
  return std::min(at / text_width, rows - lined_up_rows.size());
}

std::string lesson_text(int lesson) {
  return "lesson " + std::to_string(lesson) + " (" + trainer.course.characters(lesson) + ")";
}

// The two texts lined up, 62 columns a row, from row `first` of them:
// differing cells in inverse, a missing character as a shaded cell. Where
// there are more rows than three, which are shown and that Up and Down
// move.
void lined_up_draw(const CopyCheck& check, std::size_t first) {
  platform::Machine& m = platform::machine();
  const std::size_t length = check.sent_row.size();
  for (std::size_t line = 0; line < lined_up_rows.size(); ++line) {
    const int row = lined_up_rows[line];
    const std::size_t from = (first + line) * text_width;
    // The first pair is drawn even for empty rows, so its labels are there in any case.
    if (from >= length && line > 0) break;
    text_put(row, label_column, text_column - label_column, "Sent");
    text_put(row + 1, label_column, text_column - label_column, "Copied");
    // The whole width is written, with blanks past the end of the text, so a short last row leaves
    // nothing old in its cells.
    for (int k = 0; k < text_width; ++k) {
      const std::size_t at = from + static_cast<std::size_t>(k);
      std::uint8_t sent = ' ';
      std::uint8_t copied = ' ';
      std::uint8_t attribute = attribute_normal;
      if (at < length) {
        const char s = check.sent_row[at];
        const char c = check.copied_row[at];
        sent = s == copy_gap ? gap_cell : static_cast<std::uint8_t>(s);
        copied = c == copy_gap ? gap_cell : static_cast<std::uint8_t>(c);
        if (s != c) attribute = attribute_inverse;
      }
      m.cell_write(screen_index(row, text_column + k), {sent, attribute});
      m.cell_write(screen_index(row + 1, text_column + k), {copied, attribute});
    }
  }
  const std::size_t rows = lined_up_row_count(check);
  if (rows > lined_up_rows.size()) {
    // `first` counts from 0 and the note from 1: with first = 1 of 5 rows it says "rows 2 to 4 of
    // 5".
    const std::size_t last = std::min(rows, first + lined_up_rows.size());
    text_put(lined_up_rows.back() + 2, text_column, text_width,
             "rows " + std::to_string(first + 1) + " to " + std::to_string(last) + " of " +
                 std::to_string(rows) + ", Up and Down for more");
  }
}

// The errors as "sent→copied", three blanks apart, over three rows; what
// does not fit is counted.
void errors_draw(const CopyCheck& check) {
  text_put(first_error_row, label_column, text_column - label_column, "Errors");
  if (check.errors.empty()) {
    text_put(first_error_row, text_column, text_width, "none");
    return;
  }
  std::array<std::string, error_rows> rows;
  std::size_t row = 0;
  std::size_t shown = 0;
  for (const CopyError& error : check.errors) {
    const std::string item = (error.sent.empty() ? "(none)" : error.sent) + arrow +
                             (error.copied.empty() ? "(none)" : error.copied);
    bool placed = false;
    // The 14 columns kept free in the last row hold "   and 12 more", a count of two digits;
    // errors there get 62 - 14 = 48 columns.
    while (!placed) {
      // The last row keeps room for the count of those left out.
      const std::size_t room = text_width - (row + 1 == error_rows ? 14 : 0);
      // The 3 is for the blanks that part this error from the one before it in the row.
      const std::size_t need = item.size() + (rows[row].empty() ? 0 : 3);
      if (rows[row].size() + need <= room) {
        if (!rows[row].empty()) rows[row] += "   ";
        rows[row] += item;
        placed = true;
      } else if (row + 1 < error_rows && !rows[row].empty()) {
        // Only a row with something in it is left for the next. An error too long for an empty row
        // would fit no better further down, as no later row is wider.
        ++row;
      } else {
        break;
      }
    }
    // The first error that finds no place ends the list, even if a later one is shorter. The
    // errors shown are thus the first ones in order, and the count covers all the rest.
    if (!placed) break;
    ++shown;
  }
  if (shown < check.errors.size()) {
    // The count goes into the last row even when the listing stopped in an earlier one.
    rows[error_rows - 1] += "   and " + std::to_string(check.errors.size() - shown) + " more";
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    text_put(first_error_row + static_cast<int>(r), text_column, text_width, rows[r]);
  }
}

// What K does now: the next lesson when this practice passed, else the
// practice's lesson again, else the course's lesson.
int course_next_lesson(const CopyCheck& check) {
  const int lesson = trainer.practice_lesson;
  // Lesson 0 marks a text that belongs to no lesson, such as one loaded from a file or the
  // weighted groups of W. It cannot pass anything, so K offers the course's own lesson.
  if (lesson == 0) return trainer.course.lesson;
  // Past the last lesson there is none to open, so passing it offers it again.
  if (koch_passed(check.sent, check.right)) return std::min(lesson + 1, trainer.course.lessons());
  return lesson;
}

// The cases must stay in step with course_next_lesson, which decides what K really does and which
// number the key line shows.
std::string course_line(const CopyCheck& check) {
  const int lesson = trainer.practice_lesson;
  if (lesson == 0) {
    return "Koch course at " + lesson_text(trainer.course.lesson) + ": K for its groups";
  }
  if (koch_passed(check.sent, check.right)) {
    if (lesson >= trainer.course.lessons()) return "The course's last lesson passed";
    return "Passed: K for " + lesson_text(lesson + 1);
  }
  return std::to_string(koch_pass_percent) + " % right over " +
         std::to_string(koch_pass_characters) + " characters opens lesson " +
         std::to_string(lesson + 1) + "; K for this lesson again";
}

void groups_put(const std::string& alphabet) {
  // The span only points into `alphabet`, at no more than its first 256 bytes, so the string has
  // to outlive the call.
  random_groups_fill(std::span(reinterpret_cast<const std::uint8_t*>(alphabet.data()),
                               std::min<std::size_t>(alphabet.size(), 256)),
                     false);
}

// K: groups of the course's next step; a lesson passed is the course's.
void course_step(const CopyCheck& check) {
  // Worked out before practice_lesson changes below, since the result depends on it.
  const int next = course_next_lesson(check);
  // The course only moves forward. With the course at lesson 7, passing a practice of lesson 3
  // gives groups of lesson 4 and leaves the course at 7.
  if (next > trainer.course.lesson) {
    trainer.course.lesson = next;
    // The lesson is already set in memory, so a failed write costs only its keeping beyond this
    // run.
    if (!course_save()) {
      message_box({"TRAINERS.INI beside BEEPLO.INI cannot be written:",
                   "the lesson reached lasts until the program ends"});
    }
  }
  groups_put(koch_lesson_alphabet(trainer.course, next));
  // The next check reads this to decide whether lesson `next` was passed.
  trainer.practice_lesson = static_cast<std::uint16_t>(next);
}

// W: groups weighted towards the characters missed in the last practices
// (this one among them).
void weak_groups() {
  groups_put(weak_alphabet(recent_counts(trainer.history, history_chart_sessions),
                           trainer.course.characters(trainer.course.lesson)));
  // These groups lean towards weak characters, so a good result with them must not open a lesson.
  trainer.practice_lesson = 0;
}

// The practice as the history keeps it.
PracticeRecord practice_record(const CopyCheck& check) {
  // Takes speed, spacing and lesson from the live state, so it has to run before K or W changes
  // the lesson.
  PracticeRecord record;
  record.time = platform::machine().calendar_seconds();
  record.wpm = send_speed_wpm();
  record.extra_space = morse.extra_space;
  record.lesson = trainer.practice_lesson;
  record.sent = check.sent;
  record.copied = check.copied;
  record.right = check.right;
  record.counts = check.counts;
  return record;
}

}  // namespace

void copy_check_draw(const CopyCheck& check, std::size_t first_row) {
  full_frame(title);
  lined_up_draw(check, first_row);
  std::string accuracy = std::to_string(check.percent()) + " %   " + std::to_string(check.right) +
                         " of " + std::to_string(check.sent) + " characters right, " +
                         std::to_string(check.copied) + " copied";
  // A practice outside the lessons shows no lesson here.
  if (trainer.practice_lesson != 0) accuracy += ", " + lesson_text(trainer.practice_lesson);
  text_put(accuracy_row, label_column, text_column - label_column, "Accuracy");
  text_put(accuracy_row, text_column, text_width, accuracy);
  errors_draw(check);
  std::string work_on;
  for (const char c : check.work_on()) {
    if (!work_on.empty()) work_on += ' ';
    work_on += c;
  }
  text_put(work_on_row, label_column, text_column - label_column, "Work on");
  text_put(work_on_row, text_column, text_width,
           work_on.empty() ? "nothing: every character copied right" : work_on);
  text_put(course_row, label_column, text_column - label_column, "Course");
  text_put(course_row, text_column, text_width, course_line(check));
  const std::string problem = history_problem();
  text_put(problem_row, label_column, text_width + text_column - label_column, problem);
  const std::string keys = "Enter/Esc = Back    H = History    K = Lesson " +
                           std::to_string(course_next_lesson(check)) + "    W = Weak Characters";
  text_put(key_row, centred_column(keys.size()), static_cast<int>(keys.size()), keys);
}

void copy_check_after_practice() {
  // 11 rows of 81 bytes, one more than a row has columns. Zeroed first, because the text is taken
  // from it up to a NUL.
  std::array<std::uint8_t, (pad_bottom - pad_top + 1) * (pad_columns + 1)> pad{};
  screen_read_block(0, pad_top, pad_columns - 1, pad_bottom, pad);
  const std::string copy = copy_words(reinterpret_cast<const char*>(pad.data()));
  // Leaving here comes before the history is touched, so a practice without a copy is not recorded
  // as one with nothing right.
  if (copy.empty() || trainer.practice_pad_blank_at_end) return;
  // The window and K read trainer.course. Later calls in the same run return at once, so a lesson
  // reached meanwhile is kept.
  course_load();
  // Either way the copy may begin later than the sent text, and the sent characters before it must
  // not count as missed.
  const bool start_lost = toolkit.edit_pane.rows_lost > 0 || trainer.practice_sent_cut;
  const CopyCheck check = copy_check(copy_words(trainer.practice_sent), copy, start_lost);
  // Added once, before the key loop, so H and W already take in this practice and coming back from
  // the history does not add it again.
  history_add(practice_record(check));
  std::size_t first = lined_up_first(check);
  const std::size_t rows = lined_up_row_count(check);
  for (;;) {
    copy_check_draw(check, first);
    switch (key_wait()) {
      case key_up:
        if (first > 0) --first;
        break;
      case key_down:
        // Stops once the last row is in view, the same limit lined_up_first keeps to; with three
        // rows or fewer nothing moves.
        if (first + lined_up_rows.size() < rows) ++first;
        break;
      case key_enter:
      case key_escape:
        return;
      case 'k':
      case 'K':
        course_step(check);
        return;
      case 'w':
      case 'W':
        weak_groups();
        return;
      case 'h':
      case 'H':
        // The next turn of the loop draws the results again over the history.
        history_screen();
        break;
      default:
        break;
    }
  }
}

}  // namespace beeplo
