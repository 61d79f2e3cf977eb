// Key timelines: the key-down and key-up edges of a text keyed by a machine
// or a person, by the PARIS rules (a dot is one unit, a dash three, the gap
// inside a character one, between characters three, between words seven;
// a unit is 1200 / wpm ms).
//
// A person is modelled by seeded normal jitter on every length, a slow
// drift of speed over the text and sudden steps of speed. Each element and
// each gap is drawn once, element then the gap after it, whatever the
// jitter asked, so a seed gives the same draws for every jitter: cases that
// differ only in jitter differ only in the lengths' spread.
//
// The result is the same for a seed with every compiler and standard
// library (see random.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/morse_code.h"

namespace beeplo::testkit {

using Nanoseconds = std::int64_t;

inline constexpr Nanoseconds ms = 1'000'000;

// The length of one unit at a speed, in nanoseconds (not rounded).
constexpr double unit_ns(double wpm) { return 1.2e9 / wpm; }

struct KeyEdge {
  Nanoseconds time = 0;
  bool down = false;
  bool operator==(const KeyEdge&) const = default;
};

// From the character with this index on (an index of
// KeyTimeline::characters, blanks not counted), the speed is multiplied by
// factor: 2 keys twice as fast. The gap before that character is still
// keyed at the speed before.
struct SpeedStep {
  std::size_t character = 0;
  double factor = 1;
};

struct Keying {
  double wpm = 20;
  Nanoseconds start = 0;  // the first key-down
  // Standard deviations of the lengths, as fractions of each nominal
  // length: 0.1 keys a nominal dash of 3 units as 3 x (1 + 0.1 z), z normal.
  double element_jitter = 0;
  double gap_jitter = 0;
  // Speed drift, linear over the characters: the last character is keyed
  // (1 + drift) times as fast as the first.
  double drift = 0;
  std::vector<SpeedStep> steps;
  // Gaps in units. The program's sender keeps 3 + e and 9 + 4e for an
  // extra space of e units.
  double character_gap_units = 3;
  double word_gap_units = 7;
  // A dash's length in dots, and the weight: every mark this many units
  // longer and every gap after it as much shorter (0.1 for a weight of 55
  // per cent, a mark of 1.1 and a gap of 0.9 units).
  double dash_units = 3;
  double weight_units = 0;
  // No length comes out shorter than this fraction of its nominal length.
  double minimum_fraction = 0.25;
  std::uint64_t seed = 1;
  const MorseTable* table = nullptr;  // nullptr: MorseTable::international()
};

struct KeyedCharacter {
  std::string symbol;     // as text_symbols gives it: "A", "<AR>"
  std::size_t word = 0;   // 0 for the first word
  Nanoseconds start = 0;  // its first key-down
  Nanoseconds end = 0;    // its last key-up
  double wpm = 0;         // the speed it was keyed at, before jitter
};

struct KeyTimeline {
  // Alternately down and up, starting down; empty for a text of blanks.
  std::vector<KeyEdge> edges;
  std::vector<KeyedCharacter> characters;

  // The last key-up (the start for an empty timeline).
  Nanoseconds end() const;
  // The symbols, one blank between words.
  std::string text() const;
};

// Keys a text (see text_symbols for what it may hold). Edge times are
// rounded to the nanosecond from an exact running sum, so at zero jitter
// every length is its nominal length within 1 ns and nothing accumulates.
// Throws std::invalid_argument for a character without a code, a speed not
// above 0, a negative jitter or a step factor not above 0.
KeyTimeline key_text(std::string_view text, const Keying& keying = {});

}  // namespace beeplo::testkit
