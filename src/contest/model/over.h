// The operator's overs: what the messages send, and what the hand key's
// decoded text says.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "contest/model/exchange.h"

namespace beeplo::contest {

// The operator's messages, as the function keys and Enter send them. The
// texts, with MY the operator's call, HIS the typed call, NR the serial:
enum class Message {
  cq,        // F1 "CQ MY TEST"
  exchange,  // F2 "5NN NR"
  tu,        // F3 "TU MY"
  my_call,   // F4 "MY"
  his_call,  // F5 "HIS" (nothing when no call is typed)
  query,     // F7 "?"
  agn,       // F8 "AGN"
  nr_query,  // "NR?": the exchange again, only the exchange
  // Enter: sends what fits the moment, one of the messages above or below.
  enter,
  call_and_exchange,     // "HIS 5NN NR"
  tu_and_log,            // "TU MY", and the QSO is logged
  corrected_tu_and_log,  // "HIS TU MY": the call corrected, and logged
};

// What one over of the operator holds, as the stations hear it.
struct Over {
  bool cq = false;
  std::string call;  // a station's call as sent, '?' or '#' where uncertain
  bool exchange = false;
  bool tu = false;
  bool my_call = false;
  bool query = false;
  bool agn = false;
  bool nr_query = false;
  // The report and serial of an over keyed on the hand key, as
  // read_exchange reads them (cut numbers taken), when they read.
  std::optional<Exchange> exchange_read;
  std::string text;  // what was sent or keyed

  bool operator==(const Over&) const = default;

  // The over goes on with `later` (sent before the stations answered).
  void merge(const Over& later);
};

// The over a message sends (Message::enter is resolved before); the
// serial cut ("5NN TT7") when `cut` is set.
Over over_of(Message message, std::string_view my_call, std::string_view his_call, int serial,
             bool cut = false);
// The same with the exchange as it is sent ("5NN 14").
Over over_of(Message message, std::string_view my_call, std::string_view his_call,
             std::string_view exchange);

// What an over is, for the screen's echo and for tests.
enum class OverKind {
  nothing,
  cq,
  tu,
  call_and_exchange,
  call,
  partial_call,
  exchange,
  nr_query,
  agn,
  query,
  my_call,
};
OverKind kind_of(const Over& over);

// The hand key's path: reads the text the receiver decoded for one over
// (lower case, '#' for a character it could not read, words apart by
// spaces) with the usual faults of keying: one wrong or missing character
// in a word. Words:
//   CQ (and TEST, DE, which say nothing more): a CQ; the calls in a CQ over
//     are the operator's own;
//   the operator's call (one fault allowed): my call;
//   ?: a query; AGN, AGN?: again; NR?, NR: the exchange again;
//   TU, TNX, TKS, TY, R, QSL: TU;
//   a report (5NN, 599, one fault allowed) and a serial number (digits and
//     cut numbers; cut numbers alone after the report, "5NN TTN"): the
//     exchange, read into exchange_read;
//   letters, digits and '/' with a digit, '?' or '#' in them: a call, partial
//     when it holds '?' or '#' ('#' is kept as '?').
// Anything else is left out.
Over read_over(std::string_view decoded, std::string_view my_call);

}  // namespace beeplo::contest
