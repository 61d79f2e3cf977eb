/*
 * Words are gathered greedily into lines, and the lines are then laid into a fixed block of rows.
 * Because blanks are skipped before each word and one is put back between words, leading, trailing
 * and repeated blanks vanish.
 */
#include "screen/wrapped_text.h"

#include "screen/screen_text.h"

namespace beeplo {

std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  if (width == 0) return lines;
  std::string line;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t end = text.find(' ', i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(i, end - i);
    i = end;
    if (word.empty()) break;
    // With width 5, ABCDEFGHIJKL gives ABCDE and FGHIJ as lines of their own, and KL goes on to
    // start the next line.
    while (word.size() > width) {
      if (!line.empty()) lines.push_back(std::move(line));
      line.clear();
      lines.emplace_back(word.substr(0, width));
      word.remove_prefix(width);
    }
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

void lines_put(int first_row, int column, int width, int rows,
               const std::vector<std::string>& lines, LinesKept kept, std::uint8_t attribute) {
  const std::size_t fit = static_cast<std::size_t>(rows > 0 ? rows : 0);
  // Five lines in three rows start from index 2 when the tail is kept.
  const std::size_t from = kept == LinesKept::last && lines.size() > fit ? lines.size() - fit : 0;
  for (int r = 0; r < rows; ++r) {
    const std::size_t index = from + static_cast<std::size_t>(r);
    text_put(first_row + r, column, width, index < lines.size() ? lines[index] : "", attribute);
  }
}

}  // namespace beeplo
