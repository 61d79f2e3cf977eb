/*
 * Draws a set of keying habits from a seed, then translates them into the Keying that key_text
 * takes. Most habits carry over directly; the slow first word needs the text itself, to find where
 * the speed changes.
 */
#include "testkit/human_fist.h"

#include <cmath>
#include <cstdio>

#include "testkit/random.h"

namespace beeplo::testkit {

std::string Fist::describe() const {
  char line[160];
  std::snprintf(line, sizeof line,
                "jitter %.0f%%, weight %.0f, dash %.2f, word gap %.1f, drift %+.0f%%, first word "
                "%.0f%%",
                jitter * 100, weight, dash_ratio, word_gap_units, drift * 100, first_word * 100);
  return line;
}

Fist human_fist(std::uint64_t seed, double jitter) {
  Random random(seed * 0x9E3779B97F4A7C15ull + 17);
  Fist fist;
  fist.jitter = jitter;
  // The order of these draws is part of the result: adding or moving one changes the later fields
  // for the same seed.
  fist.weight = 45 + 15 * random.uniform();
  fist.dash_ratio = 2.6 + random.uniform();
  fist.word_gap_units = 4 + random.uniform();
  fist.drift = -0.2 + 0.4 * random.uniform();
  const double first = 0.7 + 0.2 * random.uniform();
  // Odd seeds get exactly 1, which fist_keying tests for to leave the speed steps out.
  fist.first_word = seed % 2 == 0 ? first : 1;
  return fist;
}

Keying fist_keying(const Fist& fist, std::string_view text, double wpm, Nanoseconds start,
                   std::uint64_t seed) {
  Keying keying;
  keying.wpm = wpm;
  keying.start = start;
  keying.seed = seed;
  keying.element_jitter = fist.jitter;
  keying.gap_jitter = fist.jitter;
  keying.dash_units = fist.dash_ratio;
  // From per cent to units: 60 gives 0.2, 50 gives 0, and 45 gives -0.1, which shortens the marks.
  keying.weight_units = (fist.weight - 50) / 50;
  keying.word_gap_units = fist.word_gap_units;
  keying.drift = fist.drift;
  if (fist.first_word != 1) {
    // The characters of the first word.
    const std::vector<std::string> symbols =
        text_symbols(text, MorseTable::international(), UnknownCharacters::keep);
    std::size_t first_word = 0;
    while (first_word < symbols.size() && symbols[first_word] != " ") ++first_word;
    // Steps multiply, so the second undoes the first: at 0.8 the rest runs at 0.8 x 1.25 = 1.
    // Should the symbols begin with a blank, both start at character 0 and cancel out.
    keying.steps = {{0, fist.first_word}, {first_word, 1 / fist.first_word}};
  }
  return keying;
}

}  // namespace beeplo::testkit
