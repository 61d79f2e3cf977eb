// Where a simulated station lives: the towns that fit its call and its
// country, from the built-in gazetteer (gazetteer.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace beeplo::qso {

// The area of a call: its digit (after the prefix's letters; a lone digit
// after the call, as in W1AW/4, says where the station is), the first
// letter after the digit, and the part of the call they were read from.
struct CallArea {
  char digit = 0;   // '0' to '9'; 0 without one
  char letter = 0;  // 'A' to 'Z'; 0 without one
  std::string part;
};
CallArea call_area(std::string_view call);

struct Whereabouts {
  // Towns to draw from, "TOWN" or "TOWN,ST" (with its state or province);
  // empty when the country is not known.
  std::vector<std::string_view> towns;
  // The one town is the country's capital, told as "QTH NR <capital>":
  // no town of the country is known.
  bool near = false;
};

// The towns for a station of the country list's `country` with `call`: of
// the area its call names where the country's areas mean regions,
// otherwise of the country.
Whereabouts whereabouts(std::string_view call, std::string_view country);

// Every town of the gazetteer, without its state or province ("BOSTON",
// "NEW YORK"), and every capital.
std::vector<std::string_view> gazetteer_towns();

}  // namespace beeplo::qso
