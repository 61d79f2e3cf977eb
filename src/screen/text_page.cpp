/*
 * Shows one full-screen page and returns on a key press with the page still drawn, since the
 * window is not closed.
 */
#include "screen/text_page.h"

#include <cstring>
#include <string>

#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace beeplo {

namespace {

constexpr int title_row = 3;
constexpr int first_line_row = 6;
constexpr int line_column = 6;
constexpr int foot_row = 24;

// The column from which a text of `length` visible cells is centred.
int centred(std::size_t length) {
  return 1 + (platform::screen_columns - static_cast<int>(length)) / 2;
}

}  // namespace

void text_page(const char* title, std::initializer_list<const char*> lines) {
  window_open(0, 0, 79, 24, attribute_normal, attribute_inverse);
  window_separator(3);
  window_separator(22);
  const std::string highlighted = std::string("^") + title + "~";
  // The column comes from the bare title, because the two marks around it take up no cells.
  screen_write(title_row, centred(std::strlen(title)), attribute_normal, highlighted.c_str());
  int row = first_line_row;
  // Rows 6 to 22 lie above the lower separator, room for 17 lines; an empty string leaves its row
  // blank.
  for (const char* line : lines) screen_write(row++, line_column, attribute_normal, line);
  screen_write(foot_row, centred(7), attribute_normal, "< KEY >");
  key_wait();
}

}  // namespace beeplo
