/*
 * Draws stations from fixed seeds and checks that their details agree with each other and with the
 * country, month and hour. One seed must give one station; where a detail is left to chance, the
 * tests go through many seeds and check a bound or a mean that holds for them all.
 */
#include "qso/station.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace beeplo::qso {
namespace {

// Makes a new generator for each call, so a station depends on its arguments alone and not on the
// draws before it.
Station draw(const StationIdentity& id, ContactTime time, std::uint64_t seed) {
  Random rng(seed);
  return station_draw(id, time, rng);
}

// Accepts capitals, digits, blank, slash and hyphen. An empty text fails as well, so a detail left
// unset is caught.
bool sendable(const std::string& text) {
  for (char c : text) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '/' || c == '-';
    if (!ok) return false;
  }
  return !text.empty();
}

const StationIdentity germany{"dl1abc", "Fed. Rep. of Germany", "EU"};
const StationIdentity usa{"K1ABC", "United States of America", "NA"};

TEST(StationTest, SameSeedSameStation) {
  const Station a = draw(germany, {}, 99);
  const Station b = draw(germany, {}, 99);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.location, b.location);
  EXPECT_EQ(a.rig, b.rig);
  EXPECT_EQ(a.antenna, b.antenna);
  EXPECT_EQ(a.temperature, b.temperature);
  EXPECT_EQ(a.report, b.report);
  // The identity was given in small letters; the station has its call in capitals.
  EXPECT_EQ(a.call, "DL1ABC");
  std::set<std::string> names;
  for (std::uint64_t seed = 1; seed <= 30; ++seed) names.insert(draw(germany, {}, seed).name);
  EXPECT_GT(names.size(), 5u) << "names vary from contact to contact";
}

TEST(StationTest, DetailsFitTheCountry) {
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    const Station us = draw(usa, {}, seed);
    EXPECT_EQ(us.temperature_unit, 'F');
    // The three more characters are a blank and the two letters of the state.
    EXPECT_EQ(us.location.size(), us.city.size() + 3) << "a US city comes with its state";
    const Station de = draw(germany, {}, seed);
    EXPECT_EQ(de.temperature_unit, 'C');
    EXPECT_EQ(de.location, de.city);
    for (const Station* s : {&us, &de}) {
      EXPECT_TRUE(sendable(s->name) && sendable(s->location) && sendable(s->rig) &&
                  sendable(s->antenna) && sendable(s->weather));
      EXPECT_GE(s->report, 339);
      EXPECT_LE(s->report, 599);
      // With one of these rigs the power must not exceed 15 W, whatever the seed.
      const bool qrp_rig = s->rig == "FT817" || s->rig == "FT818" || s->rig == "KX2" ||
                           s->rig == "KX3" || s->rig == "K2" || s->rig == "IC705" ||
                           s->rig == "HOMEBREW" || s->rig == "QCX";
      if (qrp_rig) {
        EXPECT_LE(s->power_w, 15) << s->rig;
      }
    }
  }
  // A country with no town known: near its capital; one not known at all
  // claims no town.
  const Station tt = draw({"9Y4AB", "Trinidad & Tobago", "SA"}, {}, 5);
  EXPECT_EQ(tt.location, "PORT OF SPAIN");
  EXPECT_TRUE(tt.near);
  EXPECT_FALSE(draw(germany, {}, 5).near);
  // An empty country name gives the neutral HOME.
  EXPECT_EQ(draw({"X1ABC", "", "SA"}, {}, 5).location, "HOME");
}

TEST(StationTest, SeasonAndTimeOfDay) {
  // The mean over 40 seeds at 12 UTC evens out the chance in a single draw, so two months can be
  // compared.
  auto mean_temperature = [](const StationIdentity& id, int month) {
    int sum = 0;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) sum += draw(id, {month, 12}, seed).temperature;
    return sum / 40;
  };
  const StationIdentity moscow{"UA3ABC", "European Russia", "EU"};
  const StationIdentity sydney{"VK2ABC", "Australia", "OC"};
  EXPECT_LT(mean_temperature(moscow, 1), mean_temperature(moscow, 7) - 20);
  EXPECT_GT(mean_temperature(sydney, 1), mean_temperature(sydney, 7) + 8) << "southern summer";
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    // Odd seeds draw January and even ones July, so snow is checked against both seasons.
    const Station s = draw(moscow, {seed % 2 ? 1 : 7, 12}, seed);
    if (s.weather == "SNOW") {
      EXPECT_LE(s.temperature, 1);
    }
  }
  // The station's own time of day gives the greeting: 07 UTC is morning in
  // Germany and night on the US east coast.
  EXPECT_EQ(greeting_of_hour(draw(germany, {6, 7}, 1).local_hour), "GM");
  EXPECT_EQ(greeting_of_hour(draw(usa, {6, 7}, 1).local_hour), "GE");
  EXPECT_EQ(greeting_of_hour(14), "GA");
  // The country list's offset where the caller has it: the US west coast
  // (-8) is at 23 at 07 UTC, Newfoundland (-3.5) at 03, India (+5.5) at 12.
  StationIdentity west = usa;
  west.utc_offset_h = -8;
  // 7 - 8 = -1 wraps round to 23 of the day before.
  EXPECT_EQ(draw(west, {6, 7}, 1).local_hour, 23);
  StationIdentity newfoundland{"VO1AA", "Canada", "NA", -3.5};
  // The half hour is dropped: 7 - 3.5 = 3.5 gives 3, and 7 + 5.5 = 12.5 gives 12.
  EXPECT_EQ(draw(newfoundland, {6, 7}, 1).local_hour, 3);
  StationIdentity india{"VU2AA", "India", "AS", 5.5};
  EXPECT_EQ(draw(india, {6, 7}, 1).local_hour, 12);
  EXPECT_EQ(power_text(1000), "1KW");
  EXPECT_EQ(power_text(100), "100W");
}

}  // namespace
}  // namespace beeplo::qso
