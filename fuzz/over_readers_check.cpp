// The interactive trainers' readers of the operator's over on any text:
// the first lines give the calls the reader knows, the rest is the over.
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "contest/model/over.h"
#include "qso/over_reader.h"

namespace beeplo::fuzz {

namespace {

// The next line of the text, taken off its front.
std::string_view line_taken(std::string_view& text) {
  // Without a newline, substr takes npos as "up to the end", but npos + 1 would wrap to 0 and
  // remove nothing, so the removal below has its own case. "AB\nCD" gives "AB" and leaves "CD"; a
  // second call gives "CD" and leaves nothing.
  const std::size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

// Splits at spaces only: a run of them counts as one gap, spaces at either end give no empty word,
// and a tab stays part of its word.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    words.emplace_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

}  // namespace

void qso_over_reader_check(Bytes data) {
  std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  qso::ReadingContext context;
  // Each line_taken shortens the text, so the order of these statements is the input's format: own
  // call, station calls, name, then the over. Changing it changes what the saved inputs mean.
  context.own_call = std::string(line_taken(text));
  context.station_calls = words_of(line_taken(text));
  if (context.station_calls.size() > 2) context.station_calls.resize(2);
  context.station_name = std::string(line_taken(text));

  const qso::OverReading reading = qso::over_read(text, context);
  // Compared for equality, so it fails both ways: an empty line though something was understood,
  // and a filled one though nothing was.
  check(reading.understood_text().empty() == reading.nothing_understood(),
        "the understood line is empty only when nothing was understood");
  check(reading.report >= 0, "a report read is a number");
  for (int station = 0; station < static_cast<int>(context.station_calls.size()); ++station) {
    const qso::CallCheck called = qso::called_check(reading, station);
    if (qso::calls_in_order(reading, station)) {
      check(called != qso::CallCheck::absent, "calls in order name the station");
    }
    // No promise is tested on this result; the call is made so that a crash inside it shows.
    static_cast<void>(qso::calls_reversed(reading, station));
  }
  static_cast<void>(qso::sender_check(reading));
  static_cast<void>(qso::sender_as_read(reading));
}

void contest_over_reader_check(Bytes data) {
  std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  const std::string my_call(line_taken(text));
  const contest::Over over = contest::read_over(text, my_call);
  // An empty call passes, since the loop then has nothing to test.
  for (const char c : over.call) {
    check((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '?',
          "a call read holds letters, digits, '/' and '?' only");
  }
  static_cast<void>(contest::kind_of(over));
  contest::Over merged = over;
  // The same over is read a second time and merged into a copy of the first reading, so merge
  // meets fields that are already filled.
  merged.merge(contest::read_over(text, my_call));
  static_cast<void>(contest::kind_of(merged));
}

}  // namespace beeplo::fuzz
