#include "random/band.h"

namespace beeplo {

BandFading band_fading_draw(Random& random) {
  BandFading fading;
  fading.depth_db = random.between(3, 15);
  fading.period_ms = random.between(3000, 12000);
  fading.phase_permille = random.between(0, 999);
  return fading;
}

std::optional<double> band_noise_db(int noise) {
  if (noise <= 0) return std::nullopt;
  return -33.0 + 3.0 * noise;
}

}  // namespace beeplo
