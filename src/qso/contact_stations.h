// The stations of a contact, drawn from the call and country lists by the
// contact's seed: the station of the contact and the one that may answer
// a CQ beside it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "callbook/sources.h"
#include "qso/station.h"

namespace beeplo::qso {

// Two stations, neither the operator's call nor each other: call, country,
// continent and the country list's UTC offset.
std::vector<StationIdentity> contact_stations_draw(const callbook::Callbook& book,
                                                   std::uint64_t seed,
                                                   std::string_view operator_call);

}  // namespace beeplo::qso
