/*
 * Compares the operator's log line with what the station sent, and sums up the operator's own
 * sending. log_check makes a comparison for each of the four log fields and lets field settle the
 * verdict, so that comparison decides only when something was both sent and logged.
 * sending_summary goes through the contact's readings for unread words and faulty calls, then
 * hands the timing to speed_figures, which reduces it through spread_of. No state is kept between
 * calls.
 */
#include "qso/contact_check.h"

#include <algorithm>
#include <cmath>

#include "qso/speed.h"
#include "qso/words.h"

namespace beeplo::qso {

namespace {

std::string without_spaces(std::string_view text) {
  std::string out = comparable(text);
  std::erase(out, ' ');
  return out;
}

// The order of the tests matters: a field the station did not send is not_sent whatever was
// logged, and `right` is looked at last, so two empty texts that compare equal do not count as
// right.
FieldResult field(std::string_view logged, std::string sent, bool right) {
  FieldResult f;
  f.logged = std::string(logged);
  f.sent = std::move(sent);
  // Tests f.sent because `sent` has been moved from by now.
  if (f.sent.empty()) {
    f.check = FieldCheck::not_sent;
  } else if (comparable(logged).empty()) {
    f.check = FieldCheck::empty;
  } else {
    f.check = right ? FieldCheck::right : FieldCheck::wrong;
  }
  return f;
}

struct Spread {
  double mean = 0;
  double deviation = 0;
  double low = 0;
  double high = 0;
};

// Divides by the number of values, not by one less, so a single value has a deviation of 0. For 10
// and 20 the mean is 15, the squares add up to 50 and the deviation is 5. No values give all
// zeros.
Spread spread_of(const std::vector<double>& values) {
  Spread s;
  if (values.empty()) return s;
  double sum = 0;
  s.low = values.front();
  s.high = values.front();
  for (double v : values) {
    sum += v;
    s.low = std::min(s.low, v);
    s.high = std::max(s.high, v);
  }
  s.mean = sum / static_cast<double>(values.size());
  double squares = 0;
  for (double v : values) squares += (v - s.mean) * (v - s.mean);
  s.deviation = std::sqrt(squares / static_cast<double>(values.size()));
  return s;
}

}  // namespace

int LogCheck::right_count() const {
  int n = 0;
  for (const FieldResult* f : {&call, &report, &name, &location})
    n += f->check == FieldCheck::right;
  return n;
}

LogCheck log_check(const LogEntry& entry, const SentRecord& sent) {
  LogCheck check;
  // Only the logged side goes through call_text, so sent.call has to be in that form already.
  check.call = field(entry.call, sent.call, call_text(entry.call) == sent.call);
  const int logged_report = report_logged(entry.report);
  // A report of 0 stands for none: it becomes an empty text, which field turns into not_sent.
  check.report = field(entry.report, sent.report != 0 ? std::to_string(sent.report) : "",
                       logged_report != 0 && logged_report == sent.report);
  check.name =
      field(entry.name, sent.name, without_spaces(entry.name) == without_spaces(sent.name));
  const std::string location = without_spaces(entry.location);
  // The full location or the city alone is right: with "BOSTON MA" sent and the city "BOSTON", a
  // log of "BOSTON" matches the second test.
  check.location = field(entry.location, sent.location,
                         location == without_spaces(sent.location) ||
                             (!sent.city.empty() && location == without_spaces(sent.city)));
  return check;
}

// The elements supply the speed only when no estimate above 0 is left, but the ratio and the
// element spread come from them in either case.
SpeedFigures speed_figures(const SendingTiming& timing) {
  SpeedFigures figures;
  std::vector<double> speeds;
  for (double unit : timing.unit_estimates_ms) {
    if (unit > 0) speeds.push_back(wpm_of_unit_ms(unit));
  }
  std::vector<double> units;
  double dots = 0, dashes = 0;
  int dot_count = 0, dash_count = 0;
  for (const KeyedElement& e : timing.elements) {
    if (e.length_ms <= 0) continue;
    // Brings dots and dashes to one scale: a dot of 60 ms and a dash of 180 ms both give 60, so
    // even keying shows no spread.
    units.push_back(e.dash ? e.length_ms / 3 : e.length_ms);
    if (e.dash) {
      dashes += e.length_ms;
      ++dash_count;
    } else {
      dots += e.length_ms;
      ++dot_count;
    }
  }
  if (speeds.empty()) {
    for (double unit : units) speeds.push_back(wpm_of_unit_ms(unit));
  }
  const Spread speed = spread_of(speeds);
  figures.samples = static_cast<int>(speeds.size());
  figures.wpm = speed.mean;
  figures.wpm_spread = speed.deviation;
  figures.wpm_low = speed.low;
  figures.wpm_high = speed.high;
  figures.elements = static_cast<int>(units.size());
  // Both counts divide here. Dashes of 180 and 200 ms with dots of 60 and 70 ms give 190 / 65,
  // about 2.9.
  if (dot_count > 0 && dash_count > 0) {
    figures.dash_dot_ratio = (dashes / dash_count) / (dots / dot_count);
  }
  const Spread element = spread_of(units);
  if (element.mean > 0) figures.element_spread_percent = 100.0 * element.deviation / element.mean;
  return figures;
}

std::string_view contact_part_name(ContactPart part) {
  switch (part) {
    case ContactPart::calls:
      return "CALLS";
    case ContactPart::report:
      return "RST";
    case ContactPart::name:
      return "NAME";
    case ContactPart::qth:
      return "QTH";
    case ContactPart::end:
      return "END";
  }
  return "";
}

SendingSummary sending_summary(const Contact& contact, const SendingTiming& timing) {
  SendingSummary summary;
  const OperatorRecord& heard = contact.heard();
  if (!heard.calls_in_order) summary.missing.push_back(ContactPart::calls);
  if (heard.report == 0) summary.missing.push_back(ContactPart::report);
  // A name or location that was heard but is not clear counts as missing too.
  if (!heard.name || !heard.name->clear) summary.missing.push_back(ContactPart::name);
  if (!heard.qth || !heard.qth->clear) summary.missing.push_back(ContactPart::qth);
  if (!heard.closed) summary.missing.push_back(ContactPart::end);

  const ReadingContext context = contact.reading_context();
  // Finds the index of this contact's station for calls_reversed below. It stays 0 when no call
  // matches.
  int station = 0;
  for (std::size_t i = 0; i < context.station_calls.size(); ++i) {
    if (context.station_calls[i] == contact.station().call) station = static_cast<int>(i);
  }
  const std::vector<OverReading>& readings = contact.readings();
  summary.overs = static_cast<int>(readings.size());
  for (std::size_t i = 0; i < readings.size(); ++i) {
    const int over = static_cast<int>(i) + 1;
    const OverReading& r = readings[i];
    for (const std::string& word : r.unread) summary.unread.push_back({over, word, ""});
    for (const CallPhrase& phrase : r.calls) {
      for (const auto* side : {&phrase.to, &phrase.from}) {
        for (const CallRead& c : *side) {
          // What passes this test is a faulty copy of the own call or of a station's call. In the
          // second case c.station must be a valid index into station_calls, since it is used
          // unchecked.
          if (c.exact || c.owner == CallOwner::other) continue;
          const std::string& meant =
              c.owner == CallOwner::own
                  ? context.own_call
                  : context.station_calls[static_cast<std::size_t>(c.station)];
          summary.wrong_calls.push_back({over, c.as_read, meant});
        }
      }
    }
    if (calls_reversed(r, station)) summary.reversed_calls.push_back(over);
  }
  summary.speed = speed_figures(timing);
  return summary;
}

}  // namespace beeplo::qso
