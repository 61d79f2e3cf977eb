// Text broken into lines at its blanks, and lines put into the rows of a
// pane: the station's copy, the understood line, an over being typed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"

namespace beeplo {

// A text broken into lines of at most `width` at its blanks (runs of
// blanks are one; a word longer than a line is cut into lines of `width`).
std::vector<std::string> wrapped(std::string_view text, std::size_t width);

// Which lines of more than fit stay in the rows.
enum class LinesKept {
  last,   // the tail: a pane that grows downwards
  first,  // the head: a line whose beginning matters most
};

// Lines in `rows` rows from 1-based (`first_row`, `column`), each `width`
// cells, blanks below; of more lines than rows, `kept` says which.
void lines_put(int first_row, int column, int width, int rows,
               const std::vector<std::string>& lines, LinesKept kept = LinesKept::last,
               std::uint8_t attribute = attribute_normal);

}  // namespace beeplo
