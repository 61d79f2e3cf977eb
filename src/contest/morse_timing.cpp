/*
 * Turns text into alternating key-down and key-up stretches counted in Morse units, and scales
 * their sum by a unit length to give durations. units_of() and both duration functions go through
 * keying_of(), so a change there moves them all.
 */
#include "contest/morse_timing.h"

#include "contest/text.h"
#include "morse/tables.h"

namespace beeplo::contest {

namespace {

std::uint8_t code_of(char c) { return morse_code_of(static_cast<std::uint8_t>(upper_case(c))); }

void add(std::vector<KeyStretch>& keying, bool on, int units) {
  if (!keying.empty() && keying.back().on == on) {
    keying.back().units += units;
  } else {
    keying.push_back({on, units});
  }
}

}  // namespace

// 1200 ms over the wpm: 40 ms at 30 wpm, the same as 6000 / 150 by cpm. Speeds below 1 count as 1.
std::int64_t unit_ns_at_wpm(int wpm) { return 1200 * ns_per_ms / (wpm < 1 ? 1 : wpm); }
std::int64_t unit_ns_at_cpm(int cpm) { return 6000 * ns_per_ms / (cpm < 1 ? 1 : cpm); }

std::vector<KeyStretch> keying_of(std::string_view text) {
  std::vector<KeyStretch> keying;
  bool gap_is_word = false;  // a space came since the last keyed character
  for (const char c : text) {
    if (c == ' ') {
      gap_is_word = true;
      continue;
    }
    const std::uint8_t code = code_of(c);
    if (code == 0) continue;
    if (!keying.empty()) add(keying, false, gap_is_word ? 7 : 3);
    gap_is_word = false;
    // The highest set bit only marks where the elements start; the bits below it follow from high
    // to low, 1 a dash and 0 a dot. So 0b101 gives 1 on, 1 off, 3 on. The search ends because code
    // is not 0.
    int bit = 7;
    while ((code & (1 << bit)) == 0) --bit;
    for (--bit; bit >= 0; --bit) {
      if (!keying.empty() && keying.back().on) add(keying, false, 1);
      add(keying, true, (code & (1 << bit)) != 0 ? 3 : 1);
    }
  }
  return keying;
}

std::int64_t units_of(std::string_view text) {
  std::int64_t units = 0;
  for (const KeyStretch& stretch : keying_of(text)) units += stretch.units;
  return units;
}

std::int64_t duration_ns_at_wpm(std::string_view text, int wpm) {
  return units_of(text) * unit_ns_at_wpm(wpm);
}

std::int64_t duration_ns_at_cpm(std::string_view text, int cpm) {
  return units_of(text) * unit_ns_at_cpm(cpm);
}

}  // namespace beeplo::contest
