// The contest exchange: a signal report (RST) and a serial number.
//
// Reports and numbers may be sent and typed with cut numbers: T or O for 0,
// A for 1, E for 5, N for 9 ("5NN" is 599, "1T3" is 103).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace beeplo::contest {

struct Exchange {
  int rst = 599;
  int nr = 0;

  bool operator==(const Exchange&) const = default;
};

// The typed exchange: "123", "599 123", "5NN 1T3". One field is the serial
// number with the report taken as 599; two are report and number. The
// report has three digits (1-5, 1-9, 1-9), the number 1 to 9999. Anything
// else gives nothing.
std::optional<Exchange> parse_exchange(std::string_view typed);

// A field of digits and cut numbers as a number; nothing when it holds
// anything else or more than four characters.
std::optional<int> cut_number(std::string_view field);

// The serial number as the operator sends it: three digits at least ("007").
std::string serial_text(int nr);

}  // namespace beeplo::contest
