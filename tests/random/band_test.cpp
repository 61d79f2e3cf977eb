/*
 * Steps BandQrm through its stations as a caller would: wait for next_ns(), take the CQ with cq(),
 * then report its end with sent(), which sets the next time and tells whether the station is done.
 * A second object with the same seed runs alongside to show that the course repeats.
 */
#include "random/band.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace beeplo {
namespace {

constexpr std::int64_t ms = 1'000'000;

// The stations close by: each calls CQ 3 to 8 times, 1.5 to 4 s apart,
// within its shape, the same station all the while; then 20 to 60 s of
// quiet and another station. The same seed gives the same QRM.
TEST(BandQrmTest, EachStationCallsAFewTimesThenTheBandIsQuiet) {
  QrmShape shape;
  shape.pitch_least_hz = 250;
  shape.pitch_most_hz = 450;
  shape.wpm = 20;
  shape.level_least_db = -12;
  shape.level_most_db = -4;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    BandQrm qrm(shape, seed, 1000 * ms);
    BandQrm again(shape, seed, 1000 * ms);
    // The first call comes 5 to 20 s after the start at 1 s.
    EXPECT_GE(qrm.next_ns(), 6'000 * ms);
    EXPECT_LE(qrm.next_ns(), 21'000 * ms);
    int stations = 0;
    int cqs = 0;
    QrmStation last;
    while (stations < 4) {
      ASSERT_EQ(qrm.next_ns(), again.next_ns());
      // Asked of one object only. As the two must stay in step, the question may not change the
      // course.
      const bool fresh = qrm.new_station();
      EXPECT_EQ(fresh, cqs == 0);
      const QrmStation station = qrm.cq();
      again.cq();
      EXPECT_GE(std::abs(station.pitch_offset_hz), 250);
      EXPECT_LE(std::abs(station.pitch_offset_hz), 450);
      EXPECT_GE(station.wpm, 16);
      // 20 wpm give or take 4.
      EXPECT_LE(station.wpm, 24);
      EXPECT_GE(station.level_db, -12);
      EXPECT_LE(station.level_db, -4);
      EXPECT_GT(station.fading.depth_db, 0);
      if (!fresh) {
        EXPECT_EQ(station.pitch_offset_hz, last.pitch_offset_hz);
        EXPECT_EQ(station.wpm, last.wpm);
      }
      last = station;
      ++cqs;
      // The caller decides how long a CQ lasts, here 3 s; the pause counts from its end.
      const std::int64_t end = qrm.next_ns() + 3'000 * ms;
      const bool done = qrm.sent(end);
      again.sent(end);
      const std::int64_t pause = qrm.next_ns() - end;
      if (done) {
        EXPECT_GE(cqs, 3);
        EXPECT_LE(cqs, 8);
        EXPECT_GE(pause, 20'000 * ms);
        EXPECT_LE(pause, 60'000 * ms);
        cqs = 0;
        ++stations;
      } else {
        EXPECT_LT(cqs, 8);
        EXPECT_GE(pause, 1'500 * ms);
        EXPECT_LE(pause, 4'000 * ms);
      }
    }
  }
}

TEST(BandQrmTest, NoFadingWhenTheBandHasNone) {
  QrmShape shape;
  shape.fading = false;
  BandQrm qrm(shape, 5, 0);
  EXPECT_EQ(qrm.cq().fading.depth_db, 0);
}

}  // namespace
}  // namespace beeplo
