#include "qso/station_keying.h"

#include <algorithm>
#include <cmath>

#include "morse/keying.h"
#include "random/random.h"
#include "text/text.h"

namespace beeplo::qso {

namespace {

// A hand's keying, in units of the speed.
struct Hand {
  double jitter = 0;      // of every element and gap, as a share of it (its spread)
  double weight = 0;      // units added to each mark and taken from each gap after it
  double dash_units = 3;  // a dash
  double word_units = 7;  // a word gap
};

Hand hand_of(Fist fist) {
  switch (fist) {
    case Fist::even:
      return {};
    case Fist::typical:
      return {0.07, 0.1, 3.2, 6.3};
    case Fist::heavy:
      return {0.11, 0.15, 3.4, 8.5};
  }
  return {};
}

}  // namespace

FistFigures fist_figures(Fist fist) {
  const Hand hand = hand_of(fist);
  return {hand.jitter, hand.weight, hand.dash_units, hand.word_units};
}

std::vector<platform::SignalMark> station_marks(const Transmission& t) {
  const double unit = static_cast<double>(text::unit_ns_at_wpm(t.wpm));
  const Hand hand = hand_of(t.fist);
  Random rng(t.fist_seed);
  // A spread of `jitter`: uniform in +-sqrt(3) jitter.
  const auto jittered = [&](double units) {
    if (hand.jitter <= 0) return units;
    const double u = static_cast<double>(rng.between(-1000, 1000)) / 1000.0;
    return units * (1 + u * std::sqrt(3.0) * hand.jitter);
  };
  std::vector<platform::SignalMark> marks;
  double at = 0;
  for (const KeyStretch& stretch : keying_of(keyed_text(t.text))) {
    double units = stretch.units;
    if (stretch.on) {
      if (units == 3) units = hand.dash_units;
      units = jittered(units) + hand.weight;
    } else {
      if (units == 3) units += t.extra_space;
      if (units == 7) units = hand.word_units + 3 * t.extra_space;
      units = jittered(units) - hand.weight;
    }
    const double length = std::max(units, 0.3) * unit;
    if (stretch.on) {
      marks.push_back({std::llround(at), std::llround(at + length)});
    }
    at += length;
  }
  return marks;
}

}  // namespace beeplo::qso
