// The band between the interactive trainers' stations and the operator,
// drawn alike for both trainers: the band noise (QRN) of a setting, and
// the slow fading (QSB) of a station's path. Pure.
#pragma once

#include <optional>

#include "random/random.h"

namespace beeplo {

// Slow fading: the level swings by depth_db below the station's level and
// back, once a period, starting at phase (thousandths of a period).
struct BandFading {
  int depth_db = 0;
  int period_ms = 0;
  int phase_permille = 0;
};

// A path's fading: 3 to 15 dB, once in 3 to 12 s, from any phase.
BandFading band_fading_draw(Random& random);

// Band noise for a setting of 0 to 10: none, then 3 dB a step up to -3 dB
// against the sidetone.
std::optional<double> band_noise_db(int noise);

}  // namespace beeplo
