/*
 * Builds the trainer's screens out of framed windows and plain cell text, and formats dates and
 * time spans. The boxes and text_ask open a window, wait for input and close it before they
 * return, while full_frame leaves its window open. The toolkit has one window record and one save
 * area, so a box opened over the full frame takes both over, and a later window_close or
 * window_separator works on the box's rectangle.
 */
#include "screen/screen_text.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "screen/keyboard.h"
#include "screen/toolkit_state.h"
#include "screen/window.h"

namespace beeplo {

int centred_column(std::size_t length) {
  // The "< KEY >" text of 7 cells starts at 1 + 73 / 2 = 37; an odd remainder leaves the extra
  // blank on the right.
  return 1 + (platform::screen_columns - static_cast<int>(length)) / 2;
}

void full_frame(std::string_view title) {
  window_open(0, 0, 79, 24, attribute_normal, attribute_inverse);
  // Separators count window rows from 0 and text_put counts from 1, so the title in row 3 stands
  // directly above this line.
  window_separator(3);
  window_separator(22);
  text_put(3, centred_column(title.size()), static_cast<int>(title.size()), title,
           attribute_normal | attribute_bright);
}

void text_put(int row, int column, int width, std::string_view text, std::uint8_t attribute) {
  platform::Machine& m = platform::machine();
  for (int i = 0; i < width; ++i) {
    const auto c = static_cast<std::size_t>(i) < text.size()
                       ? static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)])
                       : std::uint8_t{' '};
    m.cell_write(screen_index(row, column + i), {c, attribute});
  }
}

void text_put_right(int row, int column, int width, std::string_view text, std::uint8_t attribute) {
  const auto w = static_cast<std::size_t>(width);
  // A text that is too long keeps its left end: in a width of 3, "12345" shows as "123", while "7"
  // gets two blanks before it.
  if (text.size() >= w) {
    text_put(row, column, width, text.substr(0, w), attribute);
  } else {
    text_put(row, column, width, std::string(w - text.size(), ' ') + std::string(text), attribute);
  }
}

namespace {

// A window of the lines' width around them, centred, rows from `top`.
int box_open(std::size_t widest, std::size_t rows, int& first_row) {
  // At least 20 cells plus two spare on each side: a widest line of 7 gives 24 inner cells and a
  // window from column 26 to 53, counted from 0.
  const int inner = static_cast<int>(std::max<std::size_t>(widest, 20)) + 4;
  const int left = (platform::screen_columns - inner - 4) / 2;
  const int top = 8;
  window_open(left, top, left + inner + 3, top + static_cast<int>(rows) + 1, attribute_normal,
              attribute_inverse);
  // The top border is at 0-based row top, so the first inner row is top + 2 when counted from 1.
  first_row = top + 2;
  return left + 2;
}

}  // namespace

void message_box(std::initializer_list<std::string_view> lines) {
  std::size_t widest = 7;
  for (const std::string_view line : lines) widest = std::max(widest, line.size());
  int row = 0;
  // The three extra rows are a blank above the lines, a blank below them and the "< KEY >" row.
  box_open(widest, lines.size() + 3, row);
  ++row;
  for (const std::string_view line : lines) {
    text_put(row++, centred_column(line.size()), static_cast<int>(line.size()), line,
             attribute_normal | attribute_bright);
  }
  text_put(row + 1, centred_column(7), 7, "< KEY >");
  key_wait();
  window_close();
}

bool question_box(std::string_view question) {
  int row = 0;
  box_open(question.size(), 3, row);
  text_put(row + 1, centred_column(question.size()), static_cast<int>(question.size()), question);
  bool answer = false;
  for (bool answered = false; !answered;) {
    switch (key_wait()) {
      case 'y':
      case 'Y':
        answer = answered = true;
        break;
      case 'n':
      case 'N':
        answered = true;
        break;
      default:
        break;
    }
  }
  window_close();
  return answer;
}

std::optional<std::string> call_ask(std::string_view question,
                                    std::optional<std::string> (*normalize)(std::string_view)) {
  return text_ask(question, "Call: ", 15, normalize, "That is not a call: letters, digits and /");
}

std::optional<std::string> text_ask(std::string_view question, const char* prompt, int length,
                                    std::optional<std::string> (*normalize)(std::string_view),
                                    std::string_view refused) {
  window_open(14, 9, 65, 13, attribute_normal, attribute_inverse);
  text_put(11, 18, 44, question);
  std::optional<std::string> text;
  for (;;) {
    const int typed_count = line_prompt(12, 18, length, prompt);
    // The refusal stays readable while the next attempt is typed and is wiped once that line is
    // entered, whatever it holds.
    text_put(13, 18, 44, "");
    // The loop repeats only while text is empty, so leaving here returns nothing even after
    // refused attempts.
    if (typed_count == 0) break;
    // The view points into the shared line buffer, which the next prompt reuses; the result is a
    // string of its own.
    text = normalize(reinterpret_cast<const char*>(toolkit.line_buffer.text.data()));
    if (text) break;
    text_put(13, 18, 44, refused, attribute_normal | attribute_bright);
    platform::machine().console_beep();
  }
  window_close();
  return text;
}

void sound_check() {
  if (platform::sound_heard(platform::machine().sound_output())) return;
  message_box({"THE TRAINER NEEDS A SOUND DEVICE", "There is none: it runs silently"});
}

std::string local_date_text(std::int64_t calendar_seconds) {
  // The operator's own calendar day (the local time zone, TZ): a score made
  // at 00:30 on the first of January is of that day, wherever UTC is.
  const auto seconds = static_cast<std::time_t>(calendar_seconds);
  std::tm local{};
  char text[32];
  if (::localtime_r(&seconds, &local) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%d", &local) == 0) {
    // Ten dashes take the place of a date that cannot be formed, the same width as YYYY-MM-DD.
    return "----------";
  }
  return text;
}

std::string clock_text(platform::Nanoseconds span) {
  // Fractions are cut off, so 125.9 seconds give 02:05. Minutes are not carried into hours: 100
  // minutes give 100:00.
  const std::int64_t seconds = std::max<platform::Nanoseconds>(span, 0) / 1'000'000'000;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace beeplo
