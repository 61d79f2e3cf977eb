// A person's fist for tests and benchmarks: seeded, as people key a
// straight key. Jitter on every element and gap, a weight (marks longer
// than the spaces), a dash of other than three dots, word gaps shortened to
// 4-5 units, a speed that drifts within the over and a first word keyed
// slower than the rest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "testkit/key_timeline.h"

namespace beeplo::testkit {

struct Fist {
  double jitter = 0;          // of elements and gaps, as a fraction of each length
  double weight = 50;         // per cent: 50 keys marks as long as the spaces
  double dash_ratio = 3;      // a dash in dots
  double word_gap_units = 7;  // between words
  double drift = 0;           // the last character keyed (1 + drift) times as fast as the first
  double first_word = 1;      // the first word keyed at this share of the speed
  // "jitter 10%, weight 55, dash 3.2, word gap 4.5, drift +12%, first word 80%"
  std::string describe() const;
};

// A fist drawn from the seed around a jitter: weight 45 to 60, a dash of
// 2.6 to 3.6 dots, word gaps of 4 to 5 units, a drift within +-20 % and,
// for every other seed, a first word at 70 to 90 % of the speed.
Fist human_fist(std::uint64_t seed, double jitter);

// The keying of a text by a fist at a speed (the speed of the rest of the
// over when its first word is slower).
Keying fist_keying(const Fist& fist, std::string_view text, double wpm, Nanoseconds start,
                   std::uint64_t seed);

}  // namespace beeplo::testkit
