/*
 * Builds the same description of an over from two sources: a message with its known texts, or
 * decoded words that may hold faults. The decoded path first looks for a CQ anywhere, then sorts
 * each word through a chain of tests in which the first fit wins, and at the end reads the
 * collected exchange words as numbers. Merging joins two parts of one transmission, and the kind
 * reduces the flags to one label by a fixed priority.
 */
#include "contest/model/over.h"

#include <algorithm>
#include <vector>

#include "contest/model/calls.h"
#include "contest/model/exchange.h"
#include "text/text.h"

namespace beeplo::contest {

namespace {

// The keyed word is `word` with at most one fault; a word of two characters
// allows only an unreadable character in place, a word of one no fault.
bool is_word(std::string_view keyed, std::string_view word) {
  const auto has_digit = [](std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (has_digit(keyed) && !has_digit(word)) return false;  // "5#N" is no AGN
  if (word.size() == 1) return keyed == word;
  // Two letters leave little to tell words apart, so "C#" reads as CQ but "CX" does not.
  if (word.size() == 2) {
    if (keyed.size() != word.size()) return false;
    return edit_distance(keyed, word, '#') == 0;
  }
  return edit_distance(keyed, word, '#') <= 1;
}

bool is_any_of(std::string_view keyed, std::initializer_list<std::string_view> words) {
  for (const std::string_view word : words) {
    if (is_word(keyed, word)) return true;
  }
  return false;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }

bool is_report(std::string_view keyed) {
  // Two to four characters are the three of a report with one missing or one extra, so "5N" still
  // reads as "5NN".
  if (keyed.size() < 2 || keyed.size() > 4) return false;
  for (const char c : keyed) {
    if (!is_digit(c) && c != 'N' && c != '#') return false;
  }
  return is_word(keyed, "5NN") || is_word(keyed, "599");
}

// Digits and cut numbers with a digit among them (or only unreadable
// characters beside cut numbers), up to four; after the report, cut numbers
// alone ("TTN").
bool is_serial(std::string_view keyed, bool after_report) {
  if (keyed.empty() || keyed.size() > 4) return false;
  // After a report the flag starts set, so "TTN" counts without a digit; a single character such
  // as "T" still needs to be one.
  bool digit = after_report && keyed.size() >= 2;
  for (const char c : keyed) {
    if (is_digit(c)) {
      digit = true;
    } else if (c != 'T' && c != 'O' && c != 'N' && c != 'A' && c != 'E' && c != '#') {
      return false;
    }
  }
  return digit;
}

bool is_call_like(std::string_view keyed) {
  // The word needs a digit, '?' or '#' as well as a letter, which keeps plain words out; without a
  // letter it counts when is_partial_call() accepts it.
  if (keyed.size() < 2 || keyed.size() > max_call_length) return false;
  bool marked = false;
  bool letter = false;
  for (const char c : keyed) {
    if (is_digit(c) || c == '?' || c == '#') {
      marked = true;
    } else if (is_letter(c)) {
      letter = true;
    } else if (c != '/') {
      return false;
    }
  }
  return marked && (letter || is_partial_call(keyed));
}

void join(std::string& text, std::string_view more) {
  if (more.empty()) return;
  if (!text.empty()) text += ' ';
  text += more;
}

}  // namespace

void Over::merge(const Over& later) {
  cq = cq || later.cq;
  // A later call replaces the earlier one, while a part without a call leaves it: "K1A" followed
  // by "5NN 001" still addresses K1A.
  if (!later.call.empty()) call = later.call;
  exchange = exchange || later.exchange;
  tu = tu || later.tu;
  my_call = my_call || later.my_call;
  query = query || later.query;
  agn = agn || later.agn;
  nr_query = nr_query || later.nr_query;
  join(text, later.text);
}

Over over_of(Message message, std::string_view my_call, std::string_view his_call, int serial,
             bool cut) {
  return over_of(message, my_call, his_call, "5NN " + serial_text(serial, cut));
}

Over over_of(Message message, std::string_view my_call, std::string_view his_call,
             std::string_view exchange) {
  Over over;
  const std::string report(exchange);
  switch (message) {
    case Message::cq:
      over.cq = true;
      over.text = "CQ " + std::string(my_call) + " TEST";
      break;
    case Message::exchange:
      over.exchange = true;
      over.text = report;
      break;
    case Message::tu:
    // Both put the same text on the air; the logging that sets them apart is done by
    // Pileup::send().
    case Message::tu_and_log:
      over.tu = true;
      over.my_call = true;
      over.text = "TU " + std::string(my_call);
      break;
    case Message::my_call:
      over.my_call = true;
      over.text = std::string(my_call);
      break;
    case Message::his_call:
      // Without a call the over stays empty, and Pileup::send() takes its empty text as nothing to
      // send.
      if (his_call.empty()) break;
      over.call = std::string(his_call);
      over.text = over.call;
      break;
    case Message::query:
      over.query = true;
      over.text = "?";
      break;
    case Message::agn:
      over.agn = true;
      over.text = "AGN";
      break;
    case Message::nr_query:
      over.nr_query = true;
      over.text = "NR?";
      break;
    case Message::call_and_exchange:
      over.call = std::string(his_call);
      over.exchange = true;
      over.text = over.call + " " + report;
      break;
    case Message::corrected_tu_and_log:
      over.call = std::string(his_call);
      over.tu = true;
      over.my_call = true;
      over.text = over.call + " TU " + std::string(my_call);
      break;
    case Message::enter:
      break;
  }
  return over;
}

// The order of the tests is the priority: a corrected TU holds a call as well as the TU and comes
// out as tu, not as call.
OverKind kind_of(const Over& over) {
  if (over.cq) return OverKind::cq;
  if (over.tu) return OverKind::tu;
  if (!over.call.empty() && over.exchange) return OverKind::call_and_exchange;
  if (!over.call.empty())
    return is_partial_call(over.call) ? OverKind::partial_call : OverKind::call;
  if (over.exchange) return OverKind::exchange;
  if (over.nr_query) return OverKind::nr_query;
  if (over.agn) return OverKind::agn;
  if (over.query) return OverKind::query;
  if (over.my_call) return OverKind::my_call;
  return OverKind::nothing;
}

Over read_over(std::string_view decoded, std::string_view my_call_text) {
  Over over;
  const std::string my_call = normalize_call(my_call_text);
  std::vector<std::string> words;
  for (const std::string_view word : text::words_of(decoded)) words.push_back(text::upper(word));
  // A pass of its own, because a CQ changes how the other words are taken, including those that
  // come before it.
  for (const std::string& word : words) {
    if (is_word(word, "CQ")) over.cq = true;
  }
  bool report_seen = false;
  std::string exchange_words;
  for (const std::string& word : words) {
    join(over.text, word);
    if (is_word(word, "CQ") || is_any_of(word, {"TEST", "DE"})) continue;
    // The own call is tested before the keywords and the call test, or it would be taken for a
    // station's call. Words under three characters are left out, as one fault would be too much of
    // them.
    if (!my_call.empty() && word.size() >= 3 && edit_distance(word, my_call, '#') <= 1) {
      over.my_call = true;
      continue;
    }
    if (word == "?" || word == "??") {
      over.query = true;
    } else if (is_any_of(word, {"AGN", "AGN?"})) {
      over.agn = true;
    } else if (is_any_of(word, {"NR?", "NR"})) {
      over.nr_query = true;
    } else if (is_any_of(word, {"TU", "TNX", "TKS", "TY", "R", "QSL"})) {
      over.tu = true;
    } else if (over.cq) {
      // Whatever else a CQ holds (the operator's call with more faults)
      // changes nothing.
    } else if (is_report(word)) {
      over.exchange = true;
      // From here on cut numbers alone pass as a serial. "5#N 014" collects "5NN 014", which reads
      // as report 599 and number 14.
      report_seen = true;
      join(exchange_words, "5NN");  // read with its fault mended
    } else if (is_serial(word, report_seen) &&
               (report_seen || !is_call_like(word) || !over.call.empty())) {
      // Without a report, a word that also looks like a call is a serial just when a call came
      // before it: "A4" alone goes on to be the call, but in "5NN A4" it is the number 14.
      over.exchange = true;
      join(exchange_words, word);
    } else if (is_call_like(word)) {
      // The last word that looks like a call wins. Turning '#' into '?' leaves one sign for an
      // uncertain character, so "K#A" is matched as "K?A".
      over.call = word;
      for (char& c : over.call) {
        if (c == '#') c = '?';
      }
    }
  }
  if (over.cq) {
    over.call.clear();
    over.exchange = false;
  }
  // The flag can be set while this stays empty: a lone "5NN" is an exchange on the air but holds
  // no serial.
  if (over.exchange) over.exchange_read = read_exchange(exchange_words);
  return over;
}

}  // namespace beeplo::contest
