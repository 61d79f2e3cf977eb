// The simulated station of a contact: who it is (given by the caller from
// the call and country lists) and what it tells, drawn per contact from the
// small lists of names, rigs and antennas kept in station.cpp and the towns
// of the gazetteer (gazetteer.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "random/random.h"

namespace beeplo::qso {

// A station as the call and country lists give it.
struct StationIdentity {
  std::string call;
  std::string country;    // the country list's name, such as "Fed. Rep. of Germany"
  std::string continent;  // "EU", "NA", "SA", "AS", "AF", "OC" or "AN"
  // Its local time against UTC, as the country list has it; without it
  // the country's usual time kept in station.cpp (or its continent's).
  std::optional<double> utc_offset_h = std::nullopt;
};

// When the contact is held, for the greeting, the weather and the
// temperature of the season.
struct ContactTime {
  int month = 6;      // 1 to 12
  int utc_hour = 12;  // 0 to 23
};

struct Station {
  std::string call;  // upper case
  std::string country;
  std::string continent;
  std::string name;      // "HANS"
  std::string location;  // what follows QTH: "MUENCHEN", "BOSTON MA"
  std::string city;      // the location without a state: "BOSTON"
  bool near = false;     // the location is the country's capital: "QTH NR ..."
  std::string rig;       // "IC7300"
  int power_w = 100;
  std::string antenna;  // "DIPOLE", "3 EL YAGI"
  std::string weather;  // "SUNNY", "CLOUDY", "RAIN", "SNOW", "FOG", "WINDY", "CLEAR"
  int temperature = 20;
  char temperature_unit = 'C';  // 'F' in the United States
  int years_on_air = 20;
  int report = 599;          // the report it gives the operator
  bool cut_numbers = false;  // keys 599 as 5NN
  int local_hour = 12;       // its own time of day
};

// Draws the station's details for one contact.
Station station_draw(const StationIdentity& identity, const ContactTime& time, Random& rng);

// Every name, rig and antenna the stations are drawn from: what operators
// tell of in a contact.
std::vector<std::string_view> station_words();

// "GM", "GA" or "GE" for a local hour.
std::string greeting_of_hour(int local_hour);
// The power as keyed after PWR: "100W", "5W", "1KW".
std::string power_text(int power_w);

}  // namespace beeplo::qso
