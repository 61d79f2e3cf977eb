/*
 * Measures a text by adding up the units of its keying stretches and multiplies the sum by the
 * length of one unit at a speed.
 */
#include "contest/model/morse_timing.h"

namespace beeplo::contest {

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
