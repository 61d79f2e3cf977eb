// Plausible calls for machines without the call list, and the small country
// table that knows their countries.
//
// The calls follow the usual formats of about sixty countries that are busy
// in contests, weighted roughly by how often they are heard: a prefix of the
// country, an area digit, and a suffix of one to three letters (K1ABC, W9XY,
// KA1ABC, DL2ABC, G4XYZ, M0ABC, 2E0ABC, JA1ABC, VK2AB, 9A3X, UA9ABC, KH6AB,
// ...). Where a country's zone depends on the area digit or the first
// letter of the suffix, only combinations that the table knows are drawn.
// About one call in twelve is a portable form: /P, /M, /QRP, a guest's
// prefix before the call (DL/K1ABC), a guest's prefix after it
// (DL1ABC/KH6), or another area digit (K1ABC/4). Maritime and aeronautical
// mobiles are not drawn, since they have no country.
//
// The same seed gives the same calls everywhere: the generator draws only
// through CallRandom. It never fails, and every call it makes is plausible
// (call_plausible) and found in built_in_countries().
#pragma once

#include <string>

#include "callbook/call_random.h"
#include "callbook/country_list.h"

namespace beeplo::callbook {

std::string call_generate(CallRandom& random);

// The countries of the generated calls, with their zones; read from
// built_in_country_text() once, at the first use.
const CountryList& built_in_countries();
// The same table as a country file.
std::string built_in_country_text();

}  // namespace beeplo::callbook
