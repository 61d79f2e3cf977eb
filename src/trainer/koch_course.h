// The Koch course: characters learnt one after the other at full speed,
// in a fixed order. Lesson n practises the order's first n + 1 characters
// (lesson 1: K and M); the next lesson is offered once 90 % or more of at
// least 100 characters were copied right. Pure: the standard library, the
// Morse table and the text rules only.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "trainer/copy_check.h"

namespace beeplo {

inline constexpr std::string_view koch_order_default = "KMURESNAPTLWI.JZ=FOY,VG5/Q92H38B?47C1D60X";
inline constexpr int koch_pass_characters = 100;
inline constexpr int koch_pass_percent = 90;

struct KochCourse {
  std::string order{koch_order_default};
  int lesson = 1;  // the lesson reached, 1 to lessons()
  int lessons() const { return static_cast<int>(order.size()) - 1; }
  // The characters of a lesson (clamped to the course): the order's first
  // lesson + 1.
  std::string characters(int lesson) const;
  // The lesson whose characters the alphabet is, in any order or case, a
  // character typed twice counting once; 0 when it is none.
  int lesson_of(std::string_view alphabet) const;
  bool operator==(const KochCourse&) const = default;
};

// A lesson order as the learner writes it: two or more characters that
// Morse has, each once, in any case, blanks ignored. The order in upper
// case, or nothing.
std::optional<std::string> koch_order_read(std::string_view text);

// Whether a practice passes: at least 100 characters, 90 % or more right.
bool koch_passed(int sent, int right);

// The characters to draw groups from, each as often as it is to come: the
// lesson's characters, the lesson's new one (its last) weighted so that it
// comes about a third of the time and at least twice as often as any other.
std::string koch_lesson_alphabet(const KochCourse& course, int lesson);

// Counts by character over recent practices.
using CharacterCounts = std::array<CharacterCount, 128>;

// The characters to draw weak-character groups from: the characters of
// `characters` (the course's lesson) and every character sent in the counts,
// each weighted 1 + 20 × its share missed (so a character never missed
// comes once, one missed every time 21 times). At most 256 in all.
std::string weak_alphabet(const CharacterCounts& counts, std::string_view characters);

}  // namespace beeplo
