/*
 * Draws calls from the callbook with one seeded random source until two are found that differ from
 * each other and from the operator's call, and adds country, continent and UTC offset where the
 * callbook knows the call's country.
 */
#include "qso/contact_stations.h"

#include <string>
#include <utility>

#include "callbook/call_random.h"
#include "qso/words.h"

namespace beeplo::qso {

std::vector<StationIdentity> contact_stations_draw(const callbook::Callbook& book,
                                                   std::uint64_t seed,
                                                   std::string_view operator_call) {
  std::vector<StationIdentity> stations;
  const std::string own = call_text(operator_call);
  callbook::CallRandom random(seed);
  while (stations.size() < 2) {
    const std::string call = book.call_draw(random);
    const bool taken = call_text(call) == own || (!stations.empty() && stations[0].call == call);
    if (taken) continue;
    // The defaults stay for a call without a known country: an empty country name and the
    // continent EU.
    StationIdentity identity{call, "", "EU"};
    if (const callbook::CallCountry country = book.country(call)) {
      identity.country = country.entity->name;
      identity.continent = std::string(callbook::continent_abbreviation(country.continent));
      identity.utc_offset_h = country.utc_offset_h;
    }
    stations.push_back(std::move(identity));
  }
  return stations;
}

}  // namespace beeplo::qso
