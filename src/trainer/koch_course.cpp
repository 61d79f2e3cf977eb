/*
 * Holds the rules of the course: which characters a lesson has, when it is passed, and how often
 * each character is drawn. The two alphabet functions express weight by repetition, so a plain
 * even draw from the string gives the wanted frequencies.
 */
#include "trainer/koch_course.h"

#include <algorithm>

#include "morse/tables.h"
#include "text/text.h"

namespace beeplo {

namespace {

constexpr int weak_weight_most = 20;
constexpr std::size_t alphabet_most = 256;  // the groups' draws take 8 bits

}  // namespace

std::string KochCourse::characters(int lesson_number) const {
  // The inner max keeps clamp's upper bound from falling below its lower one when the order is
  // very short.
  const int n = std::clamp(lesson_number, 1, std::max(1, lessons())) + 1;
  return order.substr(0, std::min(order.size(), static_cast<std::size_t>(n)));
}

int KochCourse::lesson_of(std::string_view alphabet) const {
  std::array<bool, 256> typed{};
  std::size_t distinct = 0;
  for (const char c : alphabet) {
    const auto u = static_cast<unsigned char>(text::upper(c));
    if (!typed[u]) ++distinct;
    typed[u] = true;
  }
  // The order's first `distinct` characters must all be typed. As the order has no repeats, the
  // two sets are then equal: "umk" has 3, matches K, M, U and gives lesson 2.
  if (distinct < 2 || distinct > order.size()) return 0;
  for (std::size_t i = 0; i < distinct; ++i) {
    if (!typed[static_cast<unsigned char>(order[i])]) return 0;
  }
  return static_cast<int>(distinct) - 1;
}

std::optional<std::string> koch_order_read(std::string_view text) {
  std::string order;
  for (const char c : text) {
    if (c == ' ') continue;
    const char u = text::upper(c);
    if (morse_code_of(static_cast<std::uint8_t>(u)) == 0) return std::nullopt;
    if (order.find(u) != std::string::npos) return std::nullopt;
    order += u;
  }
  if (order.size() < 2) return std::nullopt;
  return order;
}

bool koch_passed(int sent, int right) {
  // Multiplied out, so no rounding: of 150 sent, 135 right passes (13500 >= 13500), 134 does not.
  return sent >= koch_pass_characters && right * 100 >= sent * koch_pass_percent;
}

std::string koch_lesson_alphabet(const KochCourse& course, int lesson) {
  const std::string characters = course.characters(lesson);
  const int others = static_cast<int>(characters.size()) - 1;
  // Lesson 10 has 10 others, so the new one is put in 5 times, 5 of 15; lesson 1 gives "KMM".
  const int new_weight = std::max(2, others / 2);
  std::string alphabet = characters.substr(0, characters.size() - 1);
  alphabet.append(static_cast<std::size_t>(new_weight), characters.back());
  return alphabet;
}

std::string weak_alphabet(const CharacterCounts& counts, std::string_view characters) {
  std::array<bool, 128> in{};
  for (const char c : characters) in[static_cast<unsigned char>(text::upper(c)) & 0x7F] = true;
  for (std::size_t c = 0; c < counts.size(); ++c) {
    if (counts[c].sent > 0) in[c] = true;
  }
  std::string alphabet;
  for (std::size_t c = 0; c < in.size(); ++c) {
    if (!in[c]) continue;
    const CharacterCount& count = counts[c];
    const int missed = count.sent - std::min(count.right, count.sent);
    // Missed 3 of 10: 1 + 60 / 10 = 7 times. A character not sent yet counts once.
    const int weight = count.sent == 0 ? 1 : 1 + weak_weight_most * missed / count.sent;
    alphabet.append(static_cast<std::size_t>(weight), static_cast<char>(c));
  }
  // Too many: each weight cut in proportion, none below one.
  if (alphabet.size() > alphabet_most) {
    std::string cut;
    const std::size_t total = alphabet.size();
    std::size_t i = 0;
    // Equal characters stand together because they were appended in code order, so each run is one
    // weight. Fifteen characters at 21 make 315; each is cut to 21 * 192 / 315 = 12.
    while (i < total) {
      const char c = alphabet[i];
      std::size_t n = 0;
      while (i < total && alphabet[i] == c) {
        ++n;
        ++i;
      }
      cut.append(std::max<std::size_t>(1, n * (alphabet_most - in.size() / 2) / total), c);
    }
    // Raising small weights to one can pass the limit again, so the length is cut here too.
    alphabet = cut.substr(0, alphabet_most);
  }
  return alphabet;
}

}  // namespace beeplo
