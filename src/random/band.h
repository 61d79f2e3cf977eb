// The band between the interactive trainers' stations and the operator,
// drawn alike for both trainers: the band noise (QRN) of a setting, the
// slow fading (QSB) of a station's path, and the stations calling CQ close
// by (QRM), scheduled. Pure.
#pragma once

#include <cstdint>
#include <optional>

#include "random/random.h"

namespace beeplo {

// Slow fading: the level swings by depth_db below the station's level and
// back, once a period, starting at phase (thousandths of a period).
struct BandFading {
  int depth_db = 0;
  int period_ms = 0;
  int phase_permille = 0;
  bool operator==(const BandFading&) const = default;
};

// A path's fading: 3 to 15 dB, once in 3 to 12 s, from any phase.
BandFading band_fading_draw(Random& random);

// Band noise for a setting of 0 to 10: none, then 3 dB a step up to -3 dB
// against the sidetone.
std::optional<double> band_noise_db(int noise);

// How the stations close by call: off the wanted signals' pitch by
// pitch_least_hz to pitch_most_hz either side, at 80 to 120 % of wpm, at a
// level of level_least_db to level_most_db against the sidetone, their
// paths fading or not.
struct QrmShape {
  int pitch_least_hz = 50;
  int pitch_most_hz = 200;
  int wpm = 25;
  int level_least_db = -10;
  int level_most_db = 0;
  bool fading = true;
};

// One station close by, drawn once for all its CQs.
struct QrmStation {
  int pitch_offset_hz = 0;
  int wpm = 0;
  int level_db = 0;
  BandFading fading;  // depth 0: none
};

// The QRM of a run or contact: 5 to 20 s after the start a station close
// by calls CQ 3 to 8 times, 1.5 to 4 s apart, then 20 to 60 s are quiet,
// and another station begins. The trainer keys each CQ in its own words
// and tells when it ended.
class BandQrm {
 public:
  BandQrm(QrmShape shape, std::uint64_t seed, std::int64_t start_ns);

  // When the next CQ begins.
  std::int64_t next_ns() const { return next_ns_; }
  // Whether that CQ is a new station's: the trainer draws its call from
  // random() first, then takes cq().
  bool new_station() const { return cqs_left_ == 0; }
  Random& random() { return random_; }
  // The station of the CQ due (drawn when new_station()).
  const QrmStation& cq();
  // The CQ ended at end_ns: the next one is scheduled. True when it was
  // the station's last (it leaves).
  bool sent(std::int64_t end_ns);

 private:
  QrmShape shape_;
  Random random_;
  QrmStation station_;
  int cqs_left_ = 0;
  std::int64_t next_ns_ = 0;
};

}  // namespace beeplo
