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

// A serial number as sent: three digits at least ("007"); cut, with T for
// 0 and N for 9, as contesters send them ("TT7", "1TN").
std::string serial_text(int nr, bool cut = false);

// The exchange in a text keyed or typed: a report (5NN, 599, with cut
// numbers) and a serial in digits and cut numbers ("5NN TT7", "599 1T3",
// "A4"); a serial of cut numbers alone ("TTN") is taken after a report.
// Words that are neither (a call, TU) are passed over; the last serial
// counts. Nothing when no serial is found. The hand key's over reader and
// the typed field read with it.
std::optional<Exchange> read_exchange(std::string_view text);

}  // namespace beeplo::contest
