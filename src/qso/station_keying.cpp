#include "qso/station_keying.h"

#include "morse/keying.h"
#include "text/text.h"

namespace beeplo::qso {

std::vector<platform::SignalMark> station_marks(const Transmission& t) {
  const std::int64_t unit = text::unit_ns_at_wpm(t.wpm);
  std::vector<platform::SignalMark> marks;
  std::int64_t at = 0;
  for (const KeyStretch& stretch : keying_of(keyed_text(t.text))) {
    int units = stretch.units;
    if (!stretch.on && units == 3) units += t.extra_space;
    if (!stretch.on && units == 7) units += 3 * t.extra_space;
    const std::int64_t length = units * unit;
    if (stretch.on) marks.push_back({at, at + length});
    at += length;
  }
  return marks;
}

}  // namespace beeplo::qso
