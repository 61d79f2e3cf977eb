// The PARIS keying of a text, as the interactive trainers key their
// stations and the operator's own messages, and their stations' fading.
#include "morse/keying.h"

#include <gtest/gtest.h>

namespace beeplo {
namespace {

using platform::SignalMark;

TEST(Keying, MarksAreTheKeyDownStretchesByTheParisRules) {
  constexpr std::int64_t unit = 10'000'000;
  // A (.-): dot, 1 gap, dash.
  EXPECT_EQ(keyed_marks("A", unit), (std::vector<SignalMark>{{0, unit}, {2 * unit, 5 * unit}}));
  // E E: a word gap of seven units between, blanks around key nothing.
  EXPECT_EQ(keyed_marks("  e   E ", unit),
            (std::vector<SignalMark>{{0, unit}, {8 * unit, 9 * unit}}));
  // T T as two characters: three units between.
  EXPECT_EQ(keyed_marks("TT", unit),
            (std::vector<SignalMark>{{0, 3 * unit}, {6 * unit, 9 * unit}}));
  // Characters without a code key nothing and add no gap.
  EXPECT_EQ(keyed_marks("E_E", unit), keyed_marks("EE", unit));
  EXPECT_TRUE(keyed_marks("", unit).empty());
}

// The band's fading in the machine's units: the period in nanoseconds, the
// phase as a share of it; a depth of none is no fading at all.
TEST(Keying, ABandFadingBecomesTheSignalsFading) {
  EXPECT_EQ(signal_fading_of({.depth_db = 9, .period_ms = 4500, .phase_permille = 250}),
            (platform::SignalFading{9.0, 4'500'000'000, 0.25}));
  EXPECT_EQ(signal_fading_of({.depth_db = 0, .period_ms = 4500, .phase_permille = 250}),
            platform::SignalFading{});
}

}  // namespace
}  // namespace beeplo
