/*
 * Turns a text into timed key edges. key_text checks the keying, splits the text into symbols and
 * walks them once, adding each mark and gap to a running time from which the edges are rounded.
 * The lengths draw on one seeded random stream, so the order of the draws is part of the result,
 * while a character's speed depends on its index alone.
 */
#include "testkit/key_timeline.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "testkit/random.h"

namespace beeplo::testkit {

Nanoseconds KeyTimeline::end() const { return edges.empty() ? 0 : edges.back().time; }

std::string KeyTimeline::text() const {
  std::string out;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    // A change of word number gives one blank, however far the number moved.
    if (i > 0 && characters[i].word != characters[i - 1].word) out += ' ';
    out += characters[i].symbol;
  }
  return out;
}

KeyTimeline key_text(std::string_view text, const Keying& keying) {
  // Written as a negation so that NaN is refused too: NaN > 0 is false.
  if (!(keying.wpm > 0)) throw std::invalid_argument("speed must be above 0 wpm");
  if (keying.element_jitter < 0 || keying.gap_jitter < 0) {
    throw std::invalid_argument("jitter must not be negative");
  }
  for (const SpeedStep& step : keying.steps) {
    if (!(step.factor > 0)) throw std::invalid_argument("a speed step's factor must be above 0");
  }
  const MorseTable& table = keying.table != nullptr ? *keying.table : MorseTable::international();
  const std::vector<std::string> symbols = text_symbols(text, table);
  const auto character_count = static_cast<std::size_t>(
      std::count_if(symbols.begin(), symbols.end(), [](const std::string& s) { return s != " "; }));

  Random random(keying.seed);
  // The floor keeps a wide draw from giving a tiny or negative length: jitter 0.3 with z = -3
  // gives 0.1, raised to 0.25 by default.
  const auto length = [&](double nominal, double jitter) {
    const double z = random.gaussian();
    return nominal * std::max(keying.minimum_fraction, 1 + jitter * z);
  };
  const auto speed_of = [&](std::size_t character) {
    double wpm = keying.wpm;
    // A single character would divide by 0. With 5 characters and a drift of 0.2 the factors are
    // 1, 1.05, 1.1, 1.15 and 1.2.
    if (character_count > 1) {
      wpm *= 1 + keying.drift * static_cast<double>(character) /
                     static_cast<double>(character_count - 1);
    }
    // Each step already reached applies, so factors build up: 2 followed by 0.5 is back at the
    // original speed.
    for (const SpeedStep& step : keying.steps) {
      if (character >= step.character) wpm *= step.factor;
    }
    return wpm;
  };

  KeyTimeline timeline;
  double at = 0;  // ns since the start, exact
  const auto edge = [&](bool down) {
    timeline.edges.push_back({keying.start + std::llround(at), down});
  };
  std::size_t word = 0;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    // A blank only counts the word; its gap was added after the character before it.
    if (symbols[i] == " ") {
      ++word;
      continue;
    }
    const std::size_t index = timeline.characters.size();
    const double wpm = speed_of(index);
    const double unit = unit_ns(wpm);
    const std::string_view code = *table.code_of(symbols[i]);
    KeyedCharacter character{symbols[i], word, 0, 0, wpm};
    for (std::size_t e = 0; e < code.size(); ++e) {
      edge(true);
      if (e == 0) character.start = timeline.edges.back().time;
      // The weight is added after the jitter, so it is not scaled by the draw.
      at += length((code[e] == '-' ? keying.dash_units : 1) * unit, keying.element_jitter) +
            keying.weight_units * unit;
      edge(false);
      const bool last = e + 1 == code.size();
      const double gap_units = !last                     ? 1
                               : i + 1 == symbols.size() ? 0
                               : symbols[i + 1] == " "   ? keying.word_gap_units
                                                         : keying.character_gap_units;
      // The last gap is drawn too, so the draws do not depend on what follows.
      const double gap = length(gap_units * unit, keying.gap_jitter) - keying.weight_units * unit;
      // The weight can eat up a short gap: 0.4 units drawn less a weight of 0.2 leaves 0.2, raised
      // to 0.25 by default. This floor is a fraction of one unit, also for longer gaps. A nominal
      // gap of 0 skips it, or time would be added after the last mark.
      at += gap_units == 0 ? 0 : std::max(gap, keying.minimum_fraction * unit);
    }
    character.end = timeline.edges.back().time;
    timeline.characters.push_back(std::move(character));
  }
  return timeline;
}

}  // namespace beeplo::testkit
