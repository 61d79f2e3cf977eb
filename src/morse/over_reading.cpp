#include "morse/over_reading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_set>

#include "morse/tables.h"
#include "text/text.h"

namespace beeplo {

namespace {

constexpr double forbidden = std::numeric_limits<double>::infinity();
// Marks this many apart weigh e^-1/2 in a mark's local lengths.
constexpr double nearness_marks = 4;
// And a mark across a gap that is likely a word's, this much less.
constexpr double across_words = 1.0;
// A gap this many units long or longer is a word's whatever the rest.
constexpr double certain_word_units = 6.5;
// The spread of a class of lengths (in the logarithm) is taken as at
// least this, so that even keying is not read as certain beyond reason.
constexpr double least_spread = 0.09;

// What the words of a reading cost (in nats, as the lengths' costs): the
// less likely a word is in an over, the more it costs. A word of the
// vocabulary or a call is likely; a number, a report or a cut number
// less; letters the lexicon does not know cost as they are spelled.
// (Weighed on the over-reading benchmark's corpus and fists.)
constexpr double cost_per_word = 1.5;  // every word, whatever it is
constexpr double cost_known = 2.5;
// A known word of one letter or two costs more: one is easily made by
// chance, of a character or two keyed apart.
constexpr double cost_known_single = 4;
constexpr double cost_known_short = 3.5;
constexpr double cost_repeat = 0.5;      // the word just before, keyed again
constexpr double cost_report_usual = 3;  // 599 and 5NN
constexpr double cost_report = 6.5;
constexpr double cost_number = 4.75;
constexpr double cost_per_digit = 2;
constexpr double cost_cut = 5.5;
constexpr double cost_partial_call = 5;
constexpr double cost_call_shaped = 6;
// A word of the names, towns, rigs and antennas: as a known word, and
// this more.
constexpr double cost_named = 1;
constexpr double cost_per_character = 3;
// Letters no lexicon has: what the spelling says and this (in place of
// cost_per_word: words no list has often stand together, a name and a
// surname, a town of two words); a word of one or two this more.
constexpr double cost_free = 0.5;
constexpr double cost_free_short = 3.5;
// The least a word costs, whatever it is.
constexpr double least_word_cost = cost_free;
// Digits then letters ("22C", "12M") are more often a number and a word
// run together than one word.
constexpr double cost_digits_letters = 5;
constexpr double cost_error_sign = 2;
// A word is at most this many marks long.
constexpr std::size_t longest_word_marks = 72;
// The longest character (the error sign may be longer).
constexpr std::size_t longest_character = 7;
constexpr std::size_t longest_error_sign = 16;
// The receiver's characters by their codes as dots and dashes.
const std::map<std::string, char>& characters_by_code() {
  static const std::map<std::string, char> table = [] {
    std::map<std::string, char> t;
    for (std::size_t i = 0; i < morse_table.size(); ++i) {
      const std::uint8_t code = morse_table[i];
      if (code == 0) continue;
      int top = 7;
      while (top > 0 && (code & (1u << top)) == 0) --top;
      std::string elements;
      for (int bit = top - 1; bit >= 0; --bit) elements += (code & (1u << bit)) != 0 ? '-' : '.';
      char c = static_cast<char>(morse_table_first + i);
      c = text::lower(c);
      t.emplace(elements, c);
    }
    return t;
  }();
  return table;
}

bool is_prosign_character(char c) {
  return c == '@' || c == '>' || c == '<' || c == '=' || c == ';';
}

double cut_digit(char c) { return text::cut_digit_value(c); }

bool is_report(std::string_view w) {
  if (w.size() != 3) return false;
  if (!std::any_of(w.begin(), w.end(), text::is_digit)) return false;
  const double r = cut_digit(w[0]);
  const double s = cut_digit(w[1]);
  const double t = cut_digit(w[2]);
  return r >= 1 && r <= 5 && s >= 1 && t >= 1;
}

bool is_cut_number(std::string_view w) {
  if (w.empty() || w.size() > 4 || !std::any_of(w.begin(), w.end(), text::is_digit)) return false;
  return std::all_of(w.begin(), w.end(), [](char c) { return cut_digit(c) >= 0; });
}

// A call's shape: a prefix of up to three letters and digits with a
// letter, one or two digits, a suffix of one to four letters; a part after
// or before '/' as it comes ("DL/K1ABC", "K1ABC/P").
bool call_shaped(std::string_view w) {
  if (w.size() < 3 || w.size() > 12) return false;
  const std::size_t slash = w.find('/');
  if (slash != std::string_view::npos) {
    const std::string_view a = w.substr(0, slash);
    const std::string_view b = w.substr(slash + 1);
    return !a.empty() && !b.empty() && (call_shaped(a) || call_shaped(b));
  }
  std::size_t i = w.size();
  std::size_t suffix = 0;
  while (i > 0 && text::is_letter(w[i - 1])) --i, ++suffix;
  std::size_t digits = 0;
  while (i > 0 && text::is_digit(w[i - 1])) --i, ++digits;
  const std::string_view prefix = w.substr(0, i);
  return suffix >= 1 && suffix <= 4 && digits >= 1 && digits <= 2 && !prefix.empty() &&
         prefix.size() <= 3 && std::any_of(prefix.begin(), prefix.end(), text::is_letter) &&
         std::all_of(prefix.begin(), prefix.end(), text::is_alnum);
}

// How the lexicon's words are spelled: the chance of each character after
// the two before it (a word begins after two starts and ends with an end),
// from the words counted, mixed by Witten and Bell's rule with the chance
// after one character, of the characters alone and an even chance of
// every character (and of a word's end). A word no lexicon has costs -ln
// of its chance.
class Spelling {
 public:
  void learn(std::string_view word) {
    std::size_t a = start_symbol;
    std::size_t b = start_symbol;
    for (std::size_t i = 0; i <= word.size(); ++i) {
      const std::size_t c = i < word.size() ? symbol(word[i]) : end_symbol;
      ++threes_[(a * symbols + b) * symbols + c];
      ++twos_[b * symbols + c];
      ++ones_[c];
      a = b;
      b = c;
    }
  }
  // After the words are learnt.
  void finish() {
    const auto tally = [](const std::vector<float>& counts, std::vector<float>& totals,
                          std::vector<float>& kinds) {
      totals.assign(counts.size() / symbols, 0);
      kinds.assign(counts.size() / symbols, 0);
      for (std::size_t i = 0; i < counts.size(); ++i) {
        totals[i / symbols] += counts[i];
        kinds[i / symbols] += counts[i] > 0 ? 1.0f : 0.0f;
      }
    };
    tally(threes_, three_totals_, three_kinds_);
    tally(twos_, two_totals_, two_kinds_);
    tally(ones_, one_total_, one_kinds_);
  }
  double cost(std::string_view word) const {
    double nats = 0;
    std::size_t a = start_symbol;
    std::size_t b = start_symbol;
    for (std::size_t i = 0; i <= word.size(); ++i) {
      const std::size_t c = i < word.size() ? symbol(word[i]) : end_symbol;
      double p = c == end_symbol ? word_end_chance : (1 - word_end_chance) / (symbols - 2);
      p = mixed(ones_[c], one_total_[0], one_kinds_[0], p);
      p = mixed(twos_[b * symbols + c], two_totals_[b], two_kinds_[b], p);
      p = mixed(threes_[(a * symbols + b) * symbols + c], three_totals_[a * symbols + b],
                three_kinds_[a * symbols + b], p);
      nats -= std::log(p);
      a = b;
      b = c;
    }
    return nats;
  }

 private:
  // Letters, digits, '/', '?', another character, a word's start and end.
  static constexpr std::size_t symbols = 26 + 10 + 5;
  static constexpr std::size_t other_symbol = 38;
  static constexpr std::size_t start_symbol = 39;
  static constexpr std::size_t end_symbol = 40;
  // Below all that was learnt: a word ends after any character with this
  // chance (words of five on the mean), and every other character but a
  // start is as likely as the next.
  static constexpr double word_end_chance = 0.2;
  static std::size_t symbol(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<std::size_t>(c - 'A');
    if (c >= '0' && c <= '9') return 26 + static_cast<std::size_t>(c - '0');
    if (c == '/') return 36;
    if (c == '?') return 37;
    return other_symbol;
  }
  static double mixed(double count, double total, double kinds, double lower) {
    if (total <= 0) return lower;
    return (count + kinds * lower) / (total + kinds);
  }
  std::vector<float> threes_ = std::vector<float>(symbols * symbols * symbols, 0);
  std::vector<float> twos_ = std::vector<float>(symbols * symbols, 0);
  std::vector<float> ones_ = std::vector<float>(symbols, 0);
  std::vector<float> three_totals_, three_kinds_, two_totals_, two_kinds_, one_total_, one_kinds_;
};

// The lexicon as sets, built once for an over.
struct Lexicon {
  explicit Lexicon(const OverLexicon& l) : given(l) {
    for (const std::string& w : l.words) known.insert(text::upper(w));
    for (const std::string& c : l.calls) known.insert(text::upper(c));
    for (const std::string& c : l.calls) calls.push_back(text::upper(c));
    for (const std::string& entry : l.names) {
      const std::string upper = text::upper(entry);
      for (const std::string_view w : text::words_of(upper)) {
        if (known.count(std::string(w)) == 0) named.emplace(w);
      }
    }
    // Of letters only: words with digits are rigs and calls, known by
    // their lists and their shape, not by how they are spelled.
    for (const std::string& w : named) {
      if (std::none_of(w.begin(), w.end(), text::is_digit)) spelling.learn(w);
    }
    spelling.finish();
  }
  bool is_known(std::string_view w) const { return known.count(std::string(w)) != 0; }
  bool is_named(std::string_view w) const { return named.count(std::string(w)) != 0; }
  // Whether a word is costed as letters no lexicon has (by its spelling).
  bool lettered(std::string_view w) const {
    bool free = false;
    cost(w, &free);
    return free;
  }
  // What a word costs a reading (upper case; see cost_per_word).
  double cost(std::string_view w, bool* lettered_only = nullptr) const {
    if (w.empty()) return forbidden;
    const double l = static_cast<double>(w.size());
    if (w == "?") return cost_per_word + cost_known_single;
    // A known word asked ("QRZ?", "RST?") is known.
    if (w.size() > 1 && w.back() == '?' && w.find('?') == w.size() - 1 &&
        !text::is_partial_call(w.substr(0, w.size() - 1))) {
      const double asked = cost(w.substr(0, w.size() - 1));
      if (asked <= cost_per_word + cost_number + cost_per_digit * 4) return asked + 0.5;
    }
    if (w.size() == 1 && is_prosign_character(w[0])) return cost_per_word + cost_known;
    if (is_known(w)) {
      return cost_per_word + (w.size() == 1   ? cost_known_single
                              : w.size() == 2 ? cost_known_short
                                              : cost_known);
    }
    if (w.size() >= 5 && std::all_of(w.begin(), w.end(), [](char c) { return c == 'E'; })) {
      return cost_per_word + cost_error_sign;
    }
    if (given.reports && (w == "599" || w == "5NN")) return cost_per_word + cost_report_usual;
    if (given.reports && is_report(w)) return cost_per_word + cost_report;
    if (given.numbers && w.size() <= 4 && std::all_of(w.begin(), w.end(), text::is_digit)) {
      return cost_per_word + cost_number + cost_per_digit * l;
    }
    if (given.cut_numbers && is_cut_number(w)) return cost_per_word + cost_cut + cost_per_digit * l;
    if (text::is_partial_call(w)) {
      for (const std::string& c : calls) {
        if (text::partial_call_fits(w, c)) return cost_per_word + cost_partial_call;
      }
    }
    if (is_named(w)) {
      return cost_per_word + cost_named +
             (w.size() == 1   ? cost_known_single
              : w.size() == 2 ? cost_known_short
                              : cost_known);
    }
    if (call_shaped(w)) return cost_per_word + cost_call_shaped + cost_per_character * l;
    const bool digits_first = text::is_digit(w[0]) && text::is_letter(w.back());
    if (lettered_only != nullptr) *lettered_only = true;
    return cost_free + spelling.cost(w) + (digits_first ? cost_digits_letters : 0) +
           (l <= 2 ? cost_free_short : 0);
  }
  const OverLexicon& given;
  std::unordered_set<std::string> known;
  std::unordered_set<std::string> named;
  std::vector<std::string> calls;
  Spelling spelling;
};

// Two means of values in one dimension, started at lo and hi.
void two_means(const std::vector<double>& v, double& lo, double& hi) {
  for (int round = 0; round < 20; ++round) {
    const double middle = (lo + hi) / 2;
    double sum_lo = 0;
    double sum_hi = 0;
    int n_lo = 0;
    int n_hi = 0;
    for (double x : v) {
      if (x < middle) {
        sum_lo += x;
        ++n_lo;
      } else {
        sum_hi += x;
        ++n_hi;
      }
    }
    if (n_lo > 0) lo = sum_lo / n_lo;
    if (n_hi > 0) hi = sum_hi / n_hi;
  }
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(index, v.size() - 1)];
}

// How unlikely a length d spreads away from its class's (in nats): normal
// near it, with longer tails, so that a very uneven gap can still be read
// as the lexicon says.
double huber(double d) { return d < 1.5 ? 0.5 * d * d : 1.5 * d - 1.125; }

// How much mark j counts in the lengths around mark i: by how far apart
// they are, and less across a gap that is likely a word's (so a slow first
// word and the faster rest are each read at their own speed).
double nearness(std::size_t i, std::size_t j, const std::vector<int>& segment) {
  const double d = (static_cast<double>(i) - static_cast<double>(j)) / nearness_marks;
  return std::exp(-0.5 * d * d) * (segment[i] == segment[j] ? 1.0 : across_words);
}

// The dots and dashes: two means over the whole over, then each mark
// against the dots and dashes near it. Gives each mark's local centres of
// the two classes (logarithms).
std::vector<bool> mark_classes(const std::vector<double>& log_down, double log_gap_small,
                               const std::vector<int>& segment, double& log_ratio,
                               std::vector<double>& dot_centre, std::vector<double>& dash_centre) {
  const std::size_t n = log_down.size();
  double lo = percentile(log_down, 0.15);
  double hi = percentile(log_down, 0.85);
  two_means(log_down, lo, hi);
  std::vector<bool> dash(n, false);
  if (hi - lo < std::log(1.7)) {
    // One class only: dashes when the marks are far longer than the
    // shortest gaps (which are an element's).
    const bool all_dashes = lo - log_gap_small > std::log(2.0);
    std::fill(dash.begin(), dash.end(), all_dashes);
    log_ratio = std::log(3.0);
    const double centre = (lo + hi) / 2;
    dot_centre.assign(n, all_dashes ? centre - log_ratio : centre);
    dash_centre.assign(n, all_dashes ? centre : centre + log_ratio);
    return dash;
  }
  log_ratio = std::clamp(hi - lo, std::log(2.2), std::log(4.5));
  dot_centre.assign(n, lo);
  dash_centre.assign(n, hi);
  for (std::size_t i = 0; i < n; ++i) dash[i] = log_down[i] > (lo + hi) / 2;
  const std::size_t reach = static_cast<std::size_t>(nearness_marks * 3);
  for (int round = 0; round < 3; ++round) {
    std::vector<bool> next(n);
    for (std::size_t i = 0; i < n; ++i) {
      double w_dot = 0, s_dot = 0, w_dash = 0, s_dash = 0;
      const std::size_t from = i > reach ? i - reach : 0;
      const std::size_t to = std::min(n, i + reach + 1);
      for (std::size_t j = from; j < to; ++j) {
        const double w = nearness(i, j, segment);
        (dash[j] ? w_dash : w_dot) += w;
        (dash[j] ? s_dash : s_dot) += w * log_down[j];
      }
      double dot = w_dot > 0.3 ? s_dot / w_dot : 0;
      double dash_c = w_dash > 0.3 ? s_dash / w_dash : 0;
      if (w_dot <= 0.3) dot = dash_c - log_ratio;
      if (w_dash <= 0.3) dash_c = dot + log_ratio;
      next[i] = log_down[i] > (dot + dash_c) / 2;
      dot_centre[i] = dot;
      dash_centre[i] = dash_c;
    }
    dash = std::move(next);
  }
  return dash;
}

// The spread of values about their centres: the median distance, scaled
// as a normal's standard deviation; at least least_spread.
double spread_of(const std::vector<double>& distances, double otherwise) {
  if (distances.size() < 3) return std::max(least_spread, otherwise);
  return std::max(least_spread, 1.4826 * percentile(distances, 0.5));
}

// A length's cost as one of a class: centre and spread in logarithms.
double length_cost(double x, double centre, double spread) {
  return huber(std::abs(x - centre) / spread) + std::log(spread);
}

// The receiver's codes by their number of elements.
const std::array<std::vector<std::pair<std::string, char>>, longest_character + 1>&
codes_by_length() {
  static const auto table = [] {
    std::array<std::vector<std::pair<std::string, char>>, longest_character + 1> t;
    for (const auto& [code, c] : characters_by_code()) {
      if (code.size() <= longest_character) t[code.size()].emplace_back(code, c);
    }
    return t;
  }();
  return table;
}

bool cut_or_digit(char c) { return text::cut_digit_value(c) >= 0; }

// The error sign's character in a reading.
constexpr char error_sign = '*';

}  // namespace

OverReading read_over(const std::vector<KeyMark>& given, const OverLexicon& over_lexicon) {
  OverReading reading;
  std::vector<KeyMark> marks;
  for (const KeyMark& m : given) {
    if (m.down > 0) marks.push_back(m);
  }
  const std::size_t n = marks.size();
  if (n == 0) return reading;
  const Lexicon lexicon(over_lexicon);

  std::vector<double> log_down(n);
  std::vector<double> log_gaps;
  for (std::size_t i = 0; i < n; ++i) {
    log_down[i] = std::log(marks[i].down);
    if (i + 1 < n && marks[i].up > 0) log_gaps.push_back(std::log(marks[i].up));
  }
  double log_ratio = std::log(3.0);
  const double log_gap_small = log_gaps.empty() ? log_down[0] : percentile(log_gaps, 0.2);
  std::vector<int> segment(n, 0);
  for (std::size_t i = 1; i < n; ++i) {
    segment[i] =
        segment[i - 1] + (std::log(marks[i - 1].up) - log_gap_small > std::log(4.5) ? 1 : 0);
  }
  std::vector<double> dot_centre, dash_centre;
  reading.dash = mark_classes(log_down, log_gap_small, segment, log_ratio, dot_centre, dash_centre);

  // The unit near each mark: first from its dots and dashes, then from its
  // dots and the gaps inside characters, whose mean leaves the weight out
  // (a weight lengthens the marks by what it takes from the gaps).
  const std::size_t reach = static_cast<std::size_t>(nearness_marks * 3);
  std::vector<double> unit(n);
  for (std::size_t i = 0; i < n; ++i) {
    double w_sum = 0, s = 0;
    const std::size_t from = i > reach ? i - reach : 0;
    const std::size_t to = std::min(n, i + reach + 1);
    for (std::size_t j = from; j < to; ++j) {
      const double w = nearness(i, j, segment);
      w_sum += w;
      s += w * (log_down[j] - (reading.dash[j] ? log_ratio : 0));
    }
    unit[i] = std::exp(s / w_sum);
  }
  std::vector<bool> inside(n, false);  // the gap after mark i is inside a character
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i + 1 < n; ++i) inside[i] = marks[i].up / unit[i] < 2.0;
    std::vector<double> next(n);
    for (std::size_t i = 0; i < n; ++i) {
      double w_dot = 0, s_dot = 0, w_gap = 0, s_gap = 0, w_all = 0, s_all = 0;
      const std::size_t from = i > reach ? i - reach : 0;
      const std::size_t to = std::min(n, i + reach + 1);
      for (std::size_t j = from; j < to; ++j) {
        const double w = nearness(i, j, segment);
        if (!reading.dash[j]) {
          w_dot += w;
          s_dot += w * marks[j].down;
        }
        if (j + 1 < n && inside[j]) {
          w_gap += w;
          s_gap += w * marks[j].up;
        }
        w_all += w;
        s_all += w * marks[j].down / (reading.dash[j] ? std::exp(log_ratio) : 1.0);
      }
      if (w_dot > 0.5 && w_gap > 0.5) {
        next[i] = (s_dot / w_dot + s_gap / w_gap) / 2;
      } else if (w_gap > 0.5) {
        next[i] = (s_all / w_all + s_gap / w_gap) / 2;
      } else {
        next[i] = s_all / w_all;
      }
    }
    unit = std::move(next);
  }
  // The gap inside a character is 1 - w units for a weight of w, a
  // character's 3 - w: their middle near each mark; and the gap inside's
  // own length there (its logarithm in units).
  std::vector<double> inside_limit(n, std::sqrt(3.0));
  std::vector<double> element_centre(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    double w_gap = 0, s_gap = 0;
    const std::size_t from = i > reach ? i - reach : 0;
    const std::size_t to = std::min(n, i + reach + 1);
    for (std::size_t j = from; j < to; ++j) {
      if (j + 1 < n && inside[j]) {
        const double w = nearness(i, j, segment);
        w_gap += w;
        s_gap += w * marks[j].up / unit[j];
      }
    }
    if (w_gap > 0.5) {
      const double g = std::clamp(s_gap / w_gap, 0.5, 1.5);
      inside_limit[i] = std::sqrt(g * (g + 2));
      element_centre[i] = std::log(g);
    }
  }
  for (std::size_t i = 0; i + 1 < n; ++i) inside[i] = marks[i].up / unit[i] < inside_limit[i];
  reading.unit = percentile(unit, 0.5);
  reading.gap_units.resize(n);
  for (std::size_t i = 0; i < n; ++i) reading.gap_units[i] = marks[i].up / unit[i];

  // Each mark's cost as a dot and as a dash: its distance from the local
  // centres of the two, in the spread of each class about them.
  std::vector<double> d_dot, d_dash;
  for (std::size_t i = 0; i < n; ++i) {
    (reading.dash[i] ? d_dash : d_dot)
        .push_back(std::abs(log_down[i] - (reading.dash[i] ? dash_centre[i] : dot_centre[i])));
  }
  const double s_dot = spread_of(d_dot, 0.15);
  const double s_dash = spread_of(d_dash, 0.15);
  std::vector<std::array<double, 2>> mark_cost(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = length_cost(log_down[i], dot_centre[i], s_dot);
    const double b = length_cost(log_down[i], dash_centre[i], s_dash);
    const double low = std::min(a, b);
    mark_cost[i] = {a - low, b - low};
  }

  // Each gap's cost as one inside a character, between characters and
  // between words. The gaps between characters are a character's or a
  // word's by two means of their logarithms in units.
  std::vector<double> y(n, 0.0);
  for (std::size_t i = 0; i + 1 < n; ++i) y[i] = std::log(std::max(reading.gap_units[i], 1e-3));
  std::vector<double> between, d_element;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (inside[i]) {
      d_element.push_back(std::abs(y[i] - element_centre[i]));
    } else {
      between.push_back(y[i]);
    }
  }
  const double s_element = spread_of(d_element, 0.15);
  // Two means of those shorter than a certain word's gap, from the
  // quartile and the longest: word gaps keyed as short as four units
  // among character gaps of three are found too.
  double c_char = std::log(3.0);
  double c_word = std::log(6.0);
  std::vector<double> open;
  for (double x : between) {
    if (x < std::log(certain_word_units)) open.push_back(x);
  }
  if (open.size() >= 2) {
    double lo = percentile(open, 0.25);
    double hi = *std::max_element(open.begin(), open.end());
    two_means(open, lo, hi);
    if (hi - lo >= std::log(1.2)) {
      c_char = lo;
      c_word = hi;
    } else {
      c_char = percentile(open, 0.5);
    }
  } else if (open.size() == 1) {
    c_char = open[0];
  }
  c_char = std::clamp(c_char, std::log(2.2), std::log(4.0));
  c_word = std::max(c_word, c_char + std::log(1.3));
  // A fist spreads its word gaps about as much as its character gaps.
  std::vector<double> d_char, d_word;
  for (double x : between) {
    if (x < (c_char + c_word) / 2) {
      d_char.push_back(std::abs(x - c_char));
    } else {
      d_word.push_back(std::abs(x - c_word));
    }
  }
  const double s_char = spread_of(d_char, 0.15);
  const double s_word = std::clamp(d_word.size() > 2 ? 1.4826 * percentile(d_word, 0.5) : 0.2,
                                   std::max(0.12, least_spread), 1.3 * s_char);
  struct Word {
    std::size_t start = 0, end = 0;  // its marks
    std::string text;                // upper case; error_sign alone for the error sign
    std::string codes;               // its characters' codes, '/' after each
    double cost = 0;                 // as a word
  };
  std::vector<Word> words;
  struct GapCost {
    double element = 0, character = 0, word = 0;
  };
  std::vector<GapCost> gap_cost;
  gap_cost.assign(n, GapCost{});
  for (std::size_t i = 0; i + 1 < n; ++i) {
    GapCost& g = gap_cost[i];
    g.element = length_cost(y[i], element_centre[i], s_element);
    g.character = length_cost(y[i], c_char, s_char);
    g.word = huber(std::max(0.0, c_word - y[i]) / s_word) + std::log(s_word);
    if (reading.gap_units[i] >= certain_word_units) g.element = g.character = forbidden;
    const double low = std::min({g.element, g.character, g.word});
    g.element -= low;
    g.character -= low;
    g.word -= low;
  }

  // What a run of marks can be as one character: for each first mark and
  // number of elements, the best character of the code table (the cost of
  // its marks and of the gaps inside it), and the best digit or cut digit.
  struct Choice {
    double cost = forbidden;
    char c = '#';
    const std::string* code = nullptr;
  };
  using Choices = std::array<Choice, longest_character + 1>;
  std::vector<Choices> any(n), digit(n);
  for (std::size_t a = 0; a < n; ++a) {
    double inner = 0;
    for (std::size_t len = 1; len <= longest_character && a + len <= n; ++len) {
      if (len > 1) inner += gap_cost[a + len - 2].element;
      if (inner == forbidden) break;
      for (const auto& [code, c] : codes_by_length()[len]) {
        double cost = inner;
        for (std::size_t k = 0; k < len; ++k) cost += mark_cost[a + k][code[k] == '-' ? 1 : 0];
        if (cost < any[a][len].cost) any[a][len] = {cost, c, &code};
        if (cut_or_digit(c) && cost < digit[a][len].cost) digit[a][len] = {cost, c, &code};
      }
    }
  }

  // The words: the best reading by dynamic programming over the marks, a
  // word ending at any gap. A word is read from its marks as the best
  // characters of the code table, or as the best digits, or as a word of
  // the lexicon with as many marks; each costs its marks, its gaps and
  // what the word costs as a word.
  struct State {
    double cost = forbidden;
    Word last;
  };
  std::vector<State> best(n + 1);
  best[0].cost = 0;
  struct Entry {
    std::string text;
    std::string code;  // elements, '/' between characters
    std::size_t marks = 0;
  };
  std::vector<Entry> entries;
  for (const std::string& w : lexicon.known) {
    Entry entry{w, "", 0};
    for (char c : w) {
      const std::uint8_t code = morse_code_of(c);
      if (code == 0) {
        entry.marks = 0;
        break;
      }
      if (!entry.code.empty()) entry.code += '/';
      int top = 7;
      while (top > 0 && (code & (1u << top)) == 0) --top;
      for (int bit = top - 1; bit >= 0; --bit) {
        entry.code += (code & (1u << bit)) != 0 ? '-' : '.';
        ++entry.marks;
      }
    }
    if (entry.marks > 0) entries.push_back(std::move(entry));
  }
  std::vector<double> f;
  std::vector<std::size_t> back;
  for (std::size_t s = 0; s < n; ++s) {
    if (best[s].cost == forbidden) continue;
    const bool after_error = best[s].last.text.size() == 1 && best[s].last.text[0] == error_sign;
    const double before =
        s == 0 ? 0
               : (after_error ? std::min(gap_cost[s - 1].character, gap_cost[s - 1].word)
                              : gap_cost[s - 1].word);
    const double base = best[s].cost + before;
    const auto relax = [&](std::size_t e, double marks_cost, double word_cost, std::string text,
                           std::string codes, double extra) {
      const double total = base + extra + marks_cost + word_cost;
      if (total < best[e].cost) {
        best[e].cost = total;
        best[e].last = {s, e, std::move(text), std::move(codes), word_cost};
      }
    };
    const std::size_t limit = std::min(n, s + longest_word_marks);
    for (const std::vector<Choices>* table : {&any, &digit}) {
      f.assign(limit - s + 1, forbidden);
      back.assign(limit - s + 1, 0);
      f[0] = 0;
      for (std::size_t j = s + 1; j <= limit; ++j) {
        for (std::size_t len = 1; len <= longest_character && len <= j - s; ++len) {
          const std::size_t a = j - len;
          if (f[a - s] == forbidden) continue;
          const double cost =
              f[a - s] + (a > s ? gap_cost[a - 1].character : 0) + (*table)[a][len].cost;
          if (cost < f[j - s]) {
            f[j - s] = cost;
            back[j - s] = len;
          }
        }
        if (f[j - s] == forbidden) continue;
        if (base + f[j - s] + least_word_cost >= best[j].cost) continue;
        std::string text, codes;
        for (std::size_t k = j; k > s; k -= back[k - s]) {
          const Choice& ch = (*table)[k - back[k - s]][back[k - s]];
          text.insert(text.begin(), text::upper(ch.c));
          codes.insert(0, *ch.code + "/");
        }
        double word_cost = lexicon.cost(text);
        if (text.size() >= 2 && text == best[s].last.text) {
          word_cost = std::min(word_cost, cost_per_word + cost_repeat);
        }
        relax(j, f[j - s], word_cost, std::move(text), std::move(codes), 0);
      }
    }
    for (const Entry& entry : entries) {
      const std::size_t e = s + entry.marks;
      if (e > n) continue;
      double cost = 0;
      std::size_t i = s;
      for (std::size_t k = 0; k < entry.code.size() && cost != forbidden; ++k) {
        const char el = entry.code[k];
        if (el == '/') continue;
        cost += mark_cost[i][el == '-' ? 1 : 0];
        if (i + 1 < e) {
          cost += entry.code[k + 1] == '/' ? gap_cost[i].character : gap_cost[i].element;
        }
        ++i;
      }
      if (cost == forbidden) continue;
      relax(e, cost, lexicon.cost(entry.text), entry.text, entry.code + "/", 0);
    }
    // The error sign: seven dots or more, a word of its own whatever the
    // gaps around it.
    double dots = 0;
    for (std::size_t len = 1; len <= longest_error_sign && s + len <= n; ++len) {
      dots += mark_cost[s + len - 1][0];
      if (len > 1) dots += gap_cost[s + len - 2].element;
      if (dots == forbidden) break;
      if (len < 7) continue;
      const double around =
          s == 0 ? 0 : std::min(gap_cost[s - 1].character, gap_cost[s - 1].word) - before;
      relax(s + len, dots, cost_per_word + cost_error_sign, std::string(1, error_sign),
            std::string(len, '.') + "/", around);
    }
  }

  words.clear();
  for (std::size_t e = n; e > 0; e = best[e].last.start) words.push_back(best[e].last);
  std::reverse(words.begin(), words.end());

  // The marks and gaps as read.
  reading.gap_class.assign(n, 'e');
  for (const Word& w : words) {
    std::size_t i = w.start;
    for (std::size_t k = 0; k < w.codes.size(); ++k) {
      if (w.codes[k] == '/') {
        if (i > w.start && i < n) reading.gap_class[i - 1] = i == w.end ? 'w' : 'c';
        continue;
      }
      reading.dash[i] = w.codes[k] == '-';
      ++i;
    }
  }
  reading.gap_class[n - 1] = '-';

  // The words, with the error sign taking back the word before it.
  for (const Word& w : words) {
    const bool e_run = w.text.size() >= 5 &&
                       std::all_of(w.text.begin(), w.text.end(), [](char c) { return c == 'E'; });
    if (w.text == std::string(1, error_sign) || e_run) {
      if (!reading.words.empty()) {
        reading.taken_back.push_back(reading.words.back().text);
        reading.words.pop_back();
      }
      continue;
    }
    ReadWord read;
    for (char c : w.text) read.text += text::lower(c);
    read.known = w.cost < cost_per_word + cost_call_shaped && !lexicon.lettered(w.text);
    if (w.start > 0) {
      read.gap_units = reading.gap_units[w.start - 1];
      read.run_together = gap_cost[w.start - 1].character < gap_cost[w.start - 1].word;
    }
    reading.words.push_back(std::move(read));
  }
  for (const ReadWord& w : reading.words) {
    if (!reading.text.empty()) reading.text += ' ';
    reading.text += w.text;
  }
  return reading;
}

}  // namespace beeplo
