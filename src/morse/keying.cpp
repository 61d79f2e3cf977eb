/*
 * Turns text into alternating tone and silence counted in units, then into key-down intervals in
 * nanoseconds. The second step walks the first one's stretches, and silences only advance its
 * clock. Fading conversion stands apart.
 */
#include "morse/keying.h"

#include "morse/tables.h"
#include "text/text.h"

namespace beeplo {

namespace {

std::uint8_t code_of(char c) {
  c = text::upper(c);
  return morse_code_of(static_cast<std::uint8_t>(c));
}

void add(std::vector<KeyStretch>& keying, bool on, int units) {
  if (!keying.empty() && keying.back().on == on) {
    keying.back().units += units;
  } else {
    keying.push_back({on, units});
  }
}

}  // namespace

std::vector<KeyStretch> keying_of(std::string_view text) {
  std::vector<KeyStretch> keying;
  bool gap_is_word = false;  // a blank came since the last keyed character
  for (const char c : text) {
    if (c == ' ') {
      gap_is_word = true;
      continue;
    }
    const std::uint8_t code = code_of(c);
    // Must precede the search below, which needs a set bit to stop at.
    if (code == 0) continue;
    if (!keying.empty()) add(keying, false, gap_is_word ? 7 : 3);
    gap_is_word = false;
    // The highest set bit only marks where the elements begin: 0b101 is a dot, then a dash.
    int bit = 7;
    while ((code & (1 << bit)) == 0) --bit;
    for (--bit; bit >= 0; --bit) {
      // After a character or word gap the last stretch is already off, so no element gap is added.
      if (!keying.empty() && keying.back().on) add(keying, false, 1);
      add(keying, true, (code & (1 << bit)) != 0 ? 3 : 1);
    }
  }
  return keying;
}

std::vector<platform::SignalMark> keyed_marks(std::string_view text, std::int64_t unit_ns) {
  std::vector<platform::SignalMark> marks;
  std::int64_t at = 0;
  for (const KeyStretch& stretch : keying_of(text)) {
    const std::int64_t length = stretch.units * unit_ns;
    // With 0b101 and a unit of 100, the marks are 0-100 and 200-500.
    if (stretch.on) marks.push_back({at, at + length});
    at += length;
  }
  return marks;
}

platform::SignalFading signal_fading_of(const BandFading& fading) {
  if (fading.depth_db <= 0) return {};
  return {static_cast<double>(fading.depth_db),
          static_cast<platform::Nanoseconds>(fading.period_ms) * 1'000'000,
          fading.phase_permille / 1000.0};
}

}  // namespace beeplo
