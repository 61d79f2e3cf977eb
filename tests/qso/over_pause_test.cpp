/*
 * Checks the pause, in units, that over_pause_units gives for an over's text: shortest after a
 * sign-off or turn given, longer after a question, longest where the last word needs another to
 * follow.
 */
#include "qso/over_pause.h"

#include <gtest/gtest.h>

namespace beeplo::qso {
namespace {

TEST(OverPauseTest, TheTurnGivenEndsSoonestAPhraseLeftOpenLatest) {
  struct Case {
    const char* over;
    int word_gaps;
  };
  const Case cases[] = {
      {"dl1abc de w1aw k", 2},
      {"UR 599 NAME BOB KN", 2},
      {"BK QTH? BK", 2},
      {"TNX QSO 73 SK", 2},
      {"73 >", 2},  // AR as the receiver's sign
      {"GL E E", 2},
      {"73 EE", 2},
      {"UR RST?", 5},
      {"R R HW?", 5},
      {"QRZ", 5},
      {"UR RST 599 NAME", 7},
      {"DL1ABC DE", 7},
      {"FB BOB ES", 7},
      {"R TNX =", 7},
      {"QTH IS", 7},
      {"DL1ABC DE W1AW W1AW", 6},
      {"NAME BOB", 6},
      {"", 2},
  };
  for (const Case& c : cases) {
    // The table counts word gaps of seven units each, so "QRZ" with 5 expects 35, and the empty
    // over expects the shortest pause, 14.
    EXPECT_EQ(over_pause_units(c.over), c.word_gaps * 7) << '"' << c.over << '"';
  }
}

}  // namespace
}  // namespace beeplo::qso
