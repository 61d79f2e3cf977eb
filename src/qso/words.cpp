/*
 * Recognises and normalises the tokens of a contact: vocabulary words, prosign characters, signal
 * reports, call signs and free-form names. Word lookups scan one constant table, either for an
 * exact match or, through near_word, for the single entry within one fault. Matching is by
 * upper-case text, so a lower-case token finds nothing unless it is converted first. Reports are
 * read and written by a pair of functions that agree on cut numbers, and a logged report is first
 * put through comparable. Nothing here keeps changing state, so calls may come in any order.
 */
#include "qso/words.h"

#include <algorithm>
#include <array>

#include "text/text.h"

namespace beeplo::qso {

namespace {

using enum WordRole;

// The abbreviations, Q codes, prosigns and the few plain words of a contact
// that the station understands.
constexpr Word vocabulary[] = {
    // Thanks, address and the small words of every over.
    {"TNX", plain},
    {"TKS", plain},
    {"TU", plain},
    {"TY", plain},
    {"FB", plain},
    {"OM", plain},
    {"YL", plain},
    {"XYL", plain},
    {"R", plain},
    {"RR", plain},
    {"OK", plain},
    {"DR", plain},
    {"VY", plain},
    {"GUD", plain},
    {"ES", plain},
    {"FER", plain},
    {"FR", plain},
    {"CPY", plain},
    {"CPI", plain},
    {"QRV", plain},
    {"COPY", plain},
    {"QSL", plain},
    {"QSO", plain},
    {"QSB", plain},
    {"QRM", plain},
    {"QRN", plain},
    {"HI", plain},
    {"HPE", plain},
    {"HOPE", plain},
    {"HP", plain},
    {"SOON", plain},
    {"NEXT", plain},
    {"TIME", plain},
    {"TKS", plain},
    {"CHEERS", plain},
    {"BEST", plain},
    {"WISHES", plain},
    {"ENJOYED", plain},
    {"MANY", plain},
    {"WID", plain},
    {"NW", plain},
    {"ABT", plain},
    {"ALSO", plain},
    {"SO", plain},
    {"HAM", plain},
    {"LIC", plain},
    {"SINCE", plain},
    {"BEEN", plain},
    {"GOOD", plain},
    {"NICE", plain},
    {"VERY", plain},
    {"THE", plain},
    {"AND", plain},
    {"ON", plain},
    {"IN", plain},
    {"AT", plain},
    {"OF", plain},
    {"TO", plain},
    {"FOR", plain},
    {"ALL", plain},
    {"SOLID", plain},
    {"STRONG", plain},
    {"WEAK", plain},
    {"CONDX", plain},
    {"BAND", plain},
    {"FINE", plain},
    {"DX", plain},
    {"MEET", plain},
    {"U", plain},
    {"YOU", plain},
    {"YR", plain},
    {"AM", plain},
    {"I", plain},
    {"SRI", plain},
    {"SORRY", plain},
    {"CFM", plain},
    {"BURO", plain},
    {"VIA", plain},
    {"AIR", plain},
    {"OB", plain},
    {"PSED", plain},
    {"WKD", plain},
    {"GLD", plain},
    {"INFO", plain},
    {"HV", plain},
    // Greetings.
    {"GM", greeting},
    {"GA", greeting},
    {"GE", greeting},
    {"GN", greeting},
    {"GD", greeting},
    // Calls and the calling.
    {"DE", de},
    {"CQ", cq},
    {"CALL", call_word},
    {"QRZ", who_calls},
    {"QRL", frequency_busy},
    // Markers of what follows them.
    {"NAME", name_marker},
    {"NM", name_marker},
    {"OP", name_marker},
    {"QTH", qth_marker},
    {"RST", report_marker},
    {"RPT", report_marker},
    {"SIG", report_marker},
    {"SIGS", report_marker},
    {"RIG", rig_marker},
    {"TRX", rig_marker},
    {"XCVR", rig_marker},
    {"ANT", antenna_marker},
    {"PWR", power_marker},
    {"WX", weather_marker},
    {"TEMP", temperature_marker},
    {"AGE", age_marker},
    // Words between a marker and its value.
    {"IS", filler},
    {"HR", filler},
    {"HERE", filler},
    {"MY", filler},
    {"UR", filler},
    {"NR", filler},
    {"NEAR", filler},
    {"OPR", filler},
    // Requests.
    {"PSE", please},
    {"PLS", please},
    {"AGN", again},
    {"HW", how},
    {"QRS", slower},
    {"QRQ", faster},
    // The end of an over and of the contact.
    {"K", over_end},
    {"KN", over_end},
    {"BK", over_end},
    {"AR", over_end},
    {"SK", work_end},
    {"VA", work_end},
    {"73", best_regards},
    {"72", best_regards},
    {"GL", farewell},
    {"CU", farewell},
    {"CUSN", farewell},
    {"SEEU", farewell},
    {"GB", farewell},
    {"CUL", farewell},
    {"CUAGN", farewell},
    {"88", farewell},
    {"BCNU", farewell},
    // Prosigns that separate or start.
    {"BT", separator},
    {"KA", separator},
    {"CT", separator},
    {"SN", separator},
    {"VE", separator},
    // The weather.
    {"SUNNY", weather_word},
    {"SUN", weather_word},
    {"CLOUDY", weather_word},
    {"CLDY", weather_word},
    {"CLOUDS", weather_word},
    {"OVERCAST", weather_word},
    {"RAIN", weather_word},
    {"RAINY", weather_word},
    {"SNOW", weather_word},
    {"FOG", weather_word},
    {"FOGGY", weather_word},
    {"WINDY", weather_word},
    {"CLEAR", weather_word},
    {"WARM", weather_word},
    {"COLD", weather_word},
    {"HOT", weather_word},
    {"STORM", weather_word},
    {"DRY", weather_word},
    // Units after a number.
    {"W", unit},
    {"WATTS", unit},
    {"KW", unit},
    {"C", unit},
    {"F", unit},
    {"DEG", unit},
    {"YRS", unit},
    {"YEARS", unit},
    {"WPM", unit},
};

using text::is_alnum;
using text::upper;

// The value of one sign of a report: a digit or a cut number; -1 otherwise.
int report_sign(char c) { return text::cut_digit_value(c); }

}  // namespace

// The views point into the table's string literals, so they stay valid for the whole run. The
// order is that of the table.
std::vector<std::string_view> known_words() {
  std::vector<std::string_view> words;
  for (const Word& w : vocabulary) words.push_back(w.text);
  return words;
}

std::optional<Word> word_exact(std::string_view token) {
  for (const Word& w : vocabulary) {
    if (w.text == token) return w;
  }
  return std::nullopt;
}

// The '#' already uses up the one fault allowed. "A#N" is passed on to the comparison with "AGN",
// but "#N" is turned away here, because it would need a wrong character and a missing one at once.
bool near_word(std::string_view read, std::string_view word) {
  const auto hashes = std::count(read.begin(), read.end(), '#');
  // A '#' is a character not read: it stands in a word of the right
  // length or one too long, never in one with a character missing too.
  if (hashes > 1 || (hashes == 1 && read.size() < word.size())) return false;
  return text::one_fault(read, word);
}

// Two examples: "W#" gives WX, the only two-letter word starting with W, while "G#" gives nothing,
// because GM, GA, GE and others fit equally well.
std::optional<Word> word_near(std::string_view token) {
  if (token.size() < 2) return std::nullopt;
  std::optional<Word> found;
  for (const Word& w : vocabulary) {
    // A one-letter word such as K or R is within one change of any other single letter, so a near
    // match would say nothing.
    if (w.text.size() < 2) continue;
    // The test holds when either side has two letters, so "AN" is not taken for ANT, nor GA for
    // GM: with so few letters one fault turns one real word into another.
    if (w.text.size() == 2 || token.size() == 2) {
      // Two letters: only one '#' in place of a letter of the same length.
      if (token.size() != w.text.size() || token.find('#') == std::string_view::npos) continue;
    }
    if (!near_word(token, w.text)) continue;
    // Giving up on the second fit keeps the result independent of the table's order; returning the
    // first would silently prefer earlier entries.
    if (found) return std::nullopt;  // more than one word fits
    found = w;
  }
  return found;
}

// Each form returned is itself in the vocabulary, so word_exact can give its role: '>' becomes AR,
// which ends an over, and '=' becomes BT, a separator.
std::string_view prosign_of_character(char c) {
  switch (c) {
    case '>':
      return "AR";
    case '@':
      return "SK";
    case '<':
      return "KA";
    case '=':
      return "BT";
    case ';':
      return "SN";
    default:
      return {};
  }
}

// Zero can serve as "no report" because the smallest valid value is 111. "5NN" yields the signs 5,
// 9 and 9, hence 599.
int report_value(std::string_view token, bool needs_digit) {
  if (token.size() != 3) return 0;
  bool digit = false;
  int signs[3];
  for (int i = 0; i < 3; ++i) {
    signs[i] = report_sign(token[i]);
    if (signs[i] < 0) return 0;
    // Looks at the character as received, not its value, since a cut letter such as N also has a
    // digit's value.
    digit = digit || (token[i] >= '0' && token[i] <= '9');
  }
  if (needs_digit && !digit) return 0;
  // Zero must be refused in each position, as a cut T decodes to 0 and would otherwise pass as a
  // sign.
  if (signs[0] < 1 || signs[0] > 5 || signs[1] < 1 || signs[2] < 1) return 0;
  return signs[0] * 100 + signs[1] * 10 + signs[2];
}

std::string report_text(int report, bool cut_numbers) {
  std::string text = std::to_string(report);
  if (cut_numbers) {
    // Starts after the first sign and cuts only nines, so 599 becomes "5NN" and 579 "57N". The
    // leading digit stays, which lets report_value accept the text even with needs_digit.
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (text[i] == '9') text[i] = 'N';
    }
  }
  return text;
}

int report_logged(std::string_view text) {
  const std::string form = comparable(text);
  // No digit is demanded, since the field holds nothing but a report: "enn" counts as 599. Inner
  // spaces survive comparable, so "5 9 9" is five characters long and gives 0.
  return report_value(form, false);
}

// Tests the shape alone: "5NN" and "100W" pass too, so a caller that may meet reports or powers
// has to tell them apart itself. Lower-case letters and '#' fail.
bool call_shaped(std::string_view token) {
  if (token.size() < 3 || token.size() > 12 || !is_alnum(token.front()) ||
      !is_alnum(token.back())) {
    return false;
  }
  bool letter = false;
  bool digit = false;
  for (char c : token) {
    if (c >= 'A' && c <= 'Z') {
      letter = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != '/') {
      return false;
    }
  }
  return letter && digit;
}

// Other characters are dropped without leaving a gap, so " dl/k1abc " becomes "DL/K1ABC". The
// result may be empty and is not checked for shape.
std::string call_text(std::string_view call) {
  std::string out;
  for (char c : call) {
    const char u = upper(c);
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '/') out += u;
  }
  return out;
}

std::string call_base(std::string_view call) {
  std::string_view best;
  std::size_t start = 0;
  // The bound includes call.size() so that a trailing '/' yields an empty last part, which is
  // harmless; after the final part start lies beyond the size and the loop ends.
  while (start <= call.size()) {
    std::size_t end = call.find('/', start);
    if (end == std::string_view::npos) end = call.size();
    const std::string_view part = call.substr(start, end - start);
    bool digit = false;
    for (char c : part) digit = digit || (c >= '0' && c <= '9');
    // The digit rules out parts like "DL" or "P", and the length decides between "K1ABC" and the
    // "7" of "K1ABC/7". On equal length the earlier part stays.
    if (digit && part.size() > best.size()) best = part;
    start = end + 1;
  }
  // With no digit in any part the call comes back whole, slashes included.
  return std::string(best.empty() ? call : best);
}

std::string sendable_name(std::string_view text) {
  std::string out;
  // Adds a separator only after a word, so runs such as ". " in "Fed. Rep." give one space and the
  // text never starts with one.
  auto space = [&out] {
    if (!out.empty() && out.back() != ' ') out += ' ';
  };
  for (char c : text) {
    const char u = upper(c);
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '/' || u == '-') {
      out += u;
    } else if (c == '&') {
      space();
      // The trailing space is written at once, so "A&B" becomes "A ES B" just as "A & B" does.
      out += "ES ";
    } else if (c != '\'') {
      space();
    }
  }
  // A '-' or '/' standing alone (as in "TIMOR - LESTE") is not a word.
  std::string words;
  std::size_t start = 0;
  // Splits the text again because a lone sign can be recognised only once its whole word is known.
  // Rejoining also drops a trailing space.
  while (start < out.size()) {
    std::size_t end = out.find(' ', start);
    if (end == std::string::npos) end = out.size();
    const std::string word = out.substr(start, end - start);
    if (!word.empty() && word != "-" && word != "/") {
      if (!words.empty()) words += ' ';
      words += word;
    }
    start = end + 1;
  }
  return words;
}

// Unlike sendable_name, an apostrophe, '-' or '/' separates words here: "IC-7300" becomes "IC
// 7300" and "D'IVOIRE" becomes "D IVOIRE". Both sides of a comparison need this form.
std::string comparable(std::string_view text) {
  std::string out;
  for (char c : text) {
    const char u = upper(c);
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) {
      out += u;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace beeplo::qso
