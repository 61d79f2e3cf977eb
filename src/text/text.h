// The interactive trainers' text, in ASCII only: the program's texts (calls,
// words, reports, typed fields) are ASCII, so case and character classes
// never depend on the locale the program runs in (a Turkish locale's
// upper case of 'i' is no ASCII letter). Also the small rules both trainers
// read their texts by: blanks and words, the length of a Morse unit at a
// speed, a word with one fault, and calls copied in part ("DL1?").
// Pure: the standard library only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace beeplo::text {

constexpr bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_letter(char c) { return is_upper(c) || is_lower(c); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_alnum(char c) { return is_letter(c) || is_digit(c); }
// A space or tab: a blank inside a line.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }
// A blank or a line end: what separates words.
constexpr bool is_space(char c) { return is_blank(c) || c == '\r' || c == '\n'; }

// ASCII letters in the other case; every other byte as it is.
constexpr char upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
std::string upper(std::string_view text);
// The same text but for the case of ASCII letters.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// Without the blanks (spaces, tabs) at either end; line ends stay.
std::string_view trimmed(std::string_view text);
// The words between spaces (blanks and line ends).
std::vector<std::string_view> words_of(std::string_view text);

// The length of a Morse unit (a dot) at a speed, by the word PARIS of 50
// units: 1200 ms / wpm, rounded to the nanosecond once; a speed below 1
// counts as 1. Characters per minute are five to a word.
std::int64_t unit_ns_at_wpm(double wpm);
std::int64_t unit_ns_at_cpm(double cpm);
// The speed of a unit this long (0 for none).
double wpm_of_unit_ns(double unit_ns);
// Characters per minute as whole words per minute, to the nearest (a half
// rounds up: 52 cpm is 10 wpm, 53 is 11).
int wpm_of_cpm(int cpm);

// The fewest characters put in, taken out or changed to make a into b; a
// character `any` in a (when not '\0') stands for any one character of b.
int edit_distance(std::string_view a, std::string_view b, char any = '\0');
// True when read is word with exactly one character wrong, missing or
// extra.
bool one_fault(std::string_view read, std::string_view word);

// Which letters stand for digits in cut numbers.
enum class CutLetters {
  // Every one operators key: T 0, A 1, U 2, V 3, E 5, B 7, D 8, N 9.
  all,
  // Those a contest exchange is read with: T and O 0, A 1, E 5, N 9 (U, V,
  // B and D stand in the words around an exchange, such as TU and DE).
  exchange,
};

// The value of a digit or of a cut number's letter (in either case); -1
// for any other character.
int cut_digit_value(char c, CutLetters letters = CutLetters::all);

// A call copied in part, the characters not copied given as '?' (or '#',
// a sign not read): "DL1?", "?XYZ", "DL?ABC".
bool is_partial_call(std::string_view call);
// True when a partial call fits a whole call: at least two characters
// known, and each wildcard stands for any run of characters (none
// included). A partial call whose only wildcard is at its end ("XYZ?")
// also fits a call that ends with what was copied: an operator asks with
// the part heard, beginning or end.
bool partial_call_fits(std::string_view partial, std::string_view call);
// What was copied of a partial call: its characters other than wildcards.
std::string partial_call_known(std::string_view partial);

}  // namespace beeplo::text
