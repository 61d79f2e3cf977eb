// When a keyed over is over: the pause after its last word that ends it,
// as an operator hears it. After K, KN, BK, AR, SK or the last E E the turn
// is given: two word gaps. Without them a short hesitation must not end
// it: after a question five word gaps, in the middle of a phrase (after
// NAME, QTH, DE, UR, ES, =, ...) seven, otherwise six. In units of the
// operator's own speed, so the pause grows as the operator keys slower.
#pragma once

#include <string_view>

namespace beeplo::qso {

// Two word gaps: the shortest pause, after K and its kin.
inline constexpr int over_pause_given_units = 14;

// The pause in Morse units after which the over decoded so far is over.
int over_pause_units(std::string_view decoded);

}  // namespace beeplo::qso
