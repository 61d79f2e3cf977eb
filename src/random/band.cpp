/*
 * Draws and schedules nearby stations from one seeded generator, so the order of draws decides
 * what a seed replays. The caller waits for next_ns(), takes cq(), then reports its end to sent(),
 * which sets the next time.
 */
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

namespace {

// 64 bits wide, as 60 s is 60,000,000,000 ns; it also selects the 64-bit between().
constexpr std::int64_t ms_ns = 1'000'000;

}  // namespace

BandQrm::BandQrm(QrmShape shape, std::uint64_t seed, std::int64_t start_ns)
    : shape_(shape), random_(seed) {
  next_ns_ = start_ns + random_.between(5'000 * ms_ns, 20'000 * ms_ns);
}

const QrmStation& BandQrm::cq() {
  if (cqs_left_ == 0) {
    QrmStation station;
    const int offset = random_.between(shape_.pitch_least_hz, shape_.pitch_most_hz);
    station.pitch_offset_hz = random_.chance_per_mille(500) ? offset : -offset;
    // Adding 50 rounds to nearest: 25 wpm at 90 % gives 2300 / 100 = 23.
    station.wpm = (shape_.wpm * random_.between(80, 120) + 50) / 100;
    station.level_db = random_.between(shape_.level_least_db, shape_.level_most_db);
    if (shape_.fading) station.fading = band_fading_draw(random_);
    station_ = station;
    cqs_left_ = random_.between(3, 8);
  }
  // Counted down before sending, so sent() sees 0 after the last CQ.
  --cqs_left_;
  return station_;
}

bool BandQrm::sent(std::int64_t end_ns) {
  next_ns_ = end_ns + (cqs_left_ > 0 ? random_.between(1'500 * ms_ns, 4'000 * ms_ns)
                                     : random_.between(20'000 * ms_ns, 60'000 * ms_ns));
  return cqs_left_ == 0;
}

}  // namespace beeplo
