/*
 * Trims, upper-cases and splits ASCII text byte by byte, whatever the locale; the trimmed text and
 * the words are views into the caller's characters, which must outlive them.
 */
#include "contest/model/text.h"

namespace beeplo::contest {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// Line ends stay, unlike in words_of(), where is_blank() counts them too.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

char upper_case(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_case(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = upper_case(c);
  return result;
}

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    // After trailing blanks start is the end of the text; no empty word is added.
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

}  // namespace beeplo::contest
