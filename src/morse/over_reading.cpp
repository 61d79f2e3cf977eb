#include "morse/over_reading.h"

#include <algorithm>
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
// The lexicon's values: a word or call, a number or report, a cut number
// or a word with one fault, a call-shaped word not known.
// Per character explained.
constexpr double value_known = 2;
constexpr double value_report = 1.5;
constexpr double value_number = 1.2;
constexpr double value_cut = 1;
constexpr double value_call_shaped = 1;
constexpr double value_mixed = 0.4;
// Each word of a reading costs this: of two readings that explain as
// much, the one with fewer words is kept.
constexpr double word_cost = 1;
// A word that explains nothing costs this more: a word not known is not
// split into two not known.
constexpr double unknown_cost = 1.5;
// And a word that is one word twice, this more.
constexpr double doubled_cost = 5;
// A word that repeats the characters before it gains this for each.
constexpr double repeat_value = 1.5;
// A word of one character explains less than a longer one.
constexpr double value_single = 1.2;
// And a word of two, which a split finds by chance more often.
constexpr double value_short = 1.6;
constexpr std::size_t longest_word = 16;
// A mark or gap this near (in the logarithm of its length) to the limit
// of its class may be read as the other to make a known word, at a cost.
constexpr double repair_margin = 0.35;
constexpr std::size_t repair_changes_tried = 8;
constexpr double repair_cost = 1;
constexpr double repair_cost_per_margin = 4;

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

char character_of(const std::string& code) {
  const auto& table = characters_by_code();
  const auto found = table.find(code);
  return found == table.end() ? '#' : found->second;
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

// Letters and digits mixed, not a call: a rig's model, a locator.
bool mixed(std::string_view w) {
  return w.size() >= 2 && w.size() <= 8 && std::all_of(w.begin(), w.end(), text::is_alnum) &&
         std::any_of(w.begin(), w.end(), text::is_letter) &&
         std::any_of(w.begin(), w.end(), text::is_digit);
}

// The lexicon as sets, built once for an over.
struct Lexicon {
  explicit Lexicon(const OverLexicon& l) : given(l) {
    for (const std::string& w : l.words) known.insert(text::upper(w));
    for (const std::string& c : l.calls) known.insert(text::upper(c));
  }
  // Known as it is: a word, call, number, report or cut number.
  double exact_value(std::string_view w) const {
    if (w.empty()) return 0;
    if (known.count(std::string(w)) != 0) {
      return w.size() == 1 ? value_single : w.size() == 2 ? value_short : value_known;
    }
    if (given.numbers && std::all_of(w.begin(), w.end(), text::is_digit) && w.size() <= 4) {
      return value_number;
    }
    if (given.reports && is_report(w)) return value_report;
    if (given.cut_numbers && is_cut_number(w)) return value_cut;
    return 0;
  }
  double value(std::string_view w) const {
    if (w.empty()) return 0;
    if (w == "?") return value_single;
    // A known word asked ("QRZ?", "RST?") is known.
    if (w.size() > 1 && w.back() == '?' && w.find('?') == w.size() - 1 &&
        !text::is_partial_call(w.substr(0, w.size() - 1))) {
      const double asked = value(w.substr(0, w.size() - 1));
      if (asked >= value_number) return asked;
    }
    if (w.size() == 1 && is_prosign_character(w[0])) return value_known;
    const std::string key(w);
    if (known.count(key) != 0) {
      return w.size() == 1 ? value_single : w.size() == 2 ? value_short : value_known;
    }
    if (given.numbers && std::all_of(w.begin(), w.end(), text::is_digit) && w.size() <= 4) {
      return value_number;
    }
    if (given.reports && is_report(w)) return value_report;
    if (given.cut_numbers && is_cut_number(w)) return value_cut;
    if (text::is_partial_call(w)) {
      for (const std::string& c : given.calls) {
        if (text::partial_call_fits(w, text::upper(c))) return value_report;
      }
    }
    if (call_shaped(w)) return value_call_shaped;
    return mixed(w) ? value_mixed : 0;
  }
  const OverLexicon& given;
  std::unordered_set<std::string> known;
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
// against the dots and dashes near it.
std::vector<bool> mark_classes(const std::vector<double>& log_down, double log_gap_small,
                               const std::vector<int>& segment, double& log_ratio,
                               std::vector<double>& margin) {
  const std::size_t n = log_down.size();
  margin.assign(n, 1.0);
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
    return dash;
  }
  log_ratio = std::clamp(hi - lo, std::log(2.2), std::log(4.5));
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
      double dot_centre = w_dot > 0.3 ? s_dot / w_dot : 0;
      double dash_centre = w_dash > 0.3 ? s_dash / w_dash : 0;
      if (w_dot <= 0.3) dot_centre = dash_centre - log_ratio;
      if (w_dash <= 0.3) dash_centre = dot_centre + log_ratio;
      next[i] = log_down[i] > (dot_centre + dash_centre) / 2;
      margin[i] = std::abs(log_down[i] - (dot_centre + dash_centre) / 2);
    }
    dash = std::move(next);
  }
  return dash;
}

struct Character {
  std::string code;
  std::size_t first = 0;  // its first mark
  std::size_t last = 0;   // its last mark
  char c = '#';
};

// A character with no code split in two that have one, at the gap inside
// it that makes a known word, else at its longest: BK keyed as one sign.
void split_unknown(std::vector<Character>& characters, std::vector<std::size_t>& forced_char_gap,
                   const std::vector<double>& units, const Lexicon& lexicon) {
  std::vector<Character> result;
  for (const Character& ch : characters) {
    if (ch.c != '#' || ch.code.size() < 2 ||
        std::all_of(ch.code.begin(), ch.code.end(), [](char e) { return e == '.'; })) {
      result.push_back(ch);
      continue;
    }
    std::size_t best = 0;
    double best_score = -1;
    for (std::size_t p = 1; p < ch.code.size(); ++p) {
      const char a = character_of(ch.code.substr(0, p));
      const char b = character_of(ch.code.substr(p));
      if (a == '#' || b == '#') continue;
      const std::string word{text::upper(a), text::upper(b)};
      const double score = units[ch.first + p - 1] + 10 * lexicon.value(word);
      if (score > best_score) {
        best_score = score;
        best = p;
      }
    }
    if (best == 0) {
      result.push_back(ch);
      continue;
    }
    Character a{ch.code.substr(0, best), ch.first, ch.first + best - 1, '#'};
    Character b{ch.code.substr(best), ch.first + best, ch.last, '#'};
    a.c = character_of(a.code);
    b.c = character_of(b.code);
    forced_char_gap.push_back(a.last);
    result.push_back(a);
    result.push_back(b);
  }
  characters = std::move(result);
}

bool is_error_character(const Character& ch) {
  return ch.code.size() >= 7 &&
         std::all_of(ch.code.begin(), ch.code.end(), [](char e) { return e == '.'; });
}

}  // namespace

double lexicon_value(std::string_view upper_word, const OverLexicon& lexicon) {
  return Lexicon(lexicon).value(upper_word);
}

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
  std::vector<double> mark_margin;
  reading.dash = mark_classes(log_down, log_gap_small, segment, log_ratio, mark_margin);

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
  // character's 3 - w: their middle near each mark.
  std::vector<double> inside_limit(n, std::sqrt(3.0));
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
    }
  }
  std::vector<double> gap_margin(n, 1.0);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    inside[i] = marks[i].up / unit[i] < inside_limit[i];
    gap_margin[i] = std::abs(std::log(marks[i].up / unit[i] / inside_limit[i]));
  }
  reading.unit = percentile(unit, 0.5);
  reading.gap_units.resize(n);
  for (std::size_t i = 0; i < n; ++i) reading.gap_units[i] = marks[i].up / unit[i];

  // The characters.
  std::vector<Character> characters;
  for (std::size_t i = 0; i < n; ++i) {
    if (i == 0 || !inside[i - 1]) characters.push_back({"", i, i, '#'});
    characters.back().code += reading.dash[i] ? '-' : '.';
    characters.back().last = i;
  }
  for (Character& ch : characters) ch.c = character_of(ch.code);
  std::vector<std::size_t> forced_char_gap;
  split_unknown(characters, forced_char_gap, reading.gap_units, lexicon);

  // The gaps between characters: a character's or a word's, by two means
  // of their logarithms in units, each with its spread.
  const std::size_t count = characters.size();
  std::vector<double> between;  // log units of the gap after character k
  for (std::size_t k = 0; k + 1 < count; ++k) {
    between.push_back(std::log(std::max(reading.gap_units[characters[k].last], 1e-3)));
  }
  double c_char = std::log(3.0);
  double c_word = std::log(6.0);
  if (!between.empty()) {
    two_means(between, c_char, c_word);
    c_char = std::clamp(c_char, std::log(2.2), std::log(4.0));
    c_word = std::max(c_word, c_char + std::log(1.3));
  }
  // Each class's spread, robust to the odd long pause: the median of the
  // distances from its centre. A fist spreads its word gaps about as much
  // as its character gaps.
  std::vector<double> d_char, d_word;
  for (double x : between) {
    if (x < (c_char + c_word) / 2) {
      d_char.push_back(std::abs(x - c_char));
    } else {
      d_word.push_back(std::abs(x - c_word));
    }
  }
  const double sd_char = std::max(0.1, d_char.size() > 2 ? 1.4826 * percentile(d_char, 0.5) : 0.15);
  const double sd_word =
      std::clamp(d_word.size() > 2 ? 1.4826 * percentile(d_word, 0.5) : 0.2, 0.12, 1.3 * sd_char);
  std::vector<double> cost_char(between.size());
  std::vector<double> cost_word(between.size());
  for (std::size_t k = 0; k < between.size(); ++k) {
    const double x = between[k];
    double nc = huber(std::max(0.0, x - c_char) / sd_char) + std::log(sd_char);
    double nw = huber(std::max(0.0, c_word - x) / sd_word) + std::log(sd_word);
    const double low = std::min(nc, nw);
    nc -= low;
    nw -= low;
    if (std::exp(x) >= certain_word_units) nc = forbidden;
    // The error sign stands alone: it takes back a whole word.
    if (is_error_character(characters[k]) || is_error_character(characters[k + 1])) {
      nc = forbidden;
      nw = 0;
    }
    if (std::find(forced_char_gap.begin(), forced_char_gap.end(), characters[k].last) !=
        forced_char_gap.end()) {
      nw = forbidden;
    }
    cost_char[k] = nc;
    cost_word[k] = nw;
  }

  // The words: the best reading by dynamic programming over the gaps.
  std::vector<double> best(count + 1, -forbidden);
  std::vector<std::size_t> from(count + 1, 0);
  std::vector<double> value_of(count + 1, 0);
  std::vector<std::string> repaired(count + 1);
  // A word not known read again with a mark or a gap near its class's
  // limit taken as the other class (at most two): the reading that is a
  // known word, at a cost for each change.
  const auto repair = [&](std::size_t start, std::size_t end, std::string& best_text) {
    const std::size_t a = characters[start].first;
    const std::size_t b = characters[end - 1].last;
    struct Change {
      double margin;
      std::size_t index;
      bool gap;
    };
    std::vector<Change> changes;
    for (std::size_t i = a; i <= b; ++i) {
      if (mark_margin[i] < repair_margin) changes.push_back({mark_margin[i], i, false});
      if (i < b && gap_margin[i] < repair_margin) changes.push_back({gap_margin[i], i, true});
    }
    std::sort(changes.begin(), changes.end(),
              [](const Change& x, const Change& y) { return x.margin < y.margin; });
    if (changes.size() > repair_changes_tried) changes.resize(repair_changes_tried);
    double best_value = -forbidden;
    const auto attempt = [&](const Change* one, const Change* two) {
      std::string word;
      std::string code;
      double cost = 0;
      for (const Change* c : {one, two}) {
        if (c != nullptr) cost += repair_cost + repair_cost_per_margin * c->margin;
      }
      const auto flipped = [&](std::size_t i, bool gap) {
        return (one != nullptr && one->index == i && one->gap == gap) ||
               (two != nullptr && two->index == i && two->gap == gap);
      };
      for (std::size_t i = a; i <= b; ++i) {
        code += (reading.dash[i] != flipped(i, false)) ? '-' : '.';
        const bool in = i < b && (inside[i] != flipped(i, true));
        if (!in) {
          const char c = character_of(code);
          if (c == '#') return;
          word += text::upper(c);
          code.clear();
        }
      }
      const double value = lexicon.exact_value(word);
      if (value <= 0) return;
      const double total = value * static_cast<double>(word.size()) - word_cost - cost;
      if (total > best_value) {
        best_value = total;
        best_text.clear();
        for (char c : word) best_text += text::lower(c);
      }
    };
    for (std::size_t x = 0; x < changes.size(); ++x) {
      attempt(&changes[x], nullptr);
      for (std::size_t y = x + 1; y < changes.size(); ++y) attempt(&changes[x], &changes[y]);
    }
    return best_value;
  };
  best[0] = 0;
  for (std::size_t end = 1; end <= count; ++end) {
    double inner = 0;
    std::string word;
    for (std::size_t start = end; start-- > 0;) {
      if (start + 1 < end) {
        inner += cost_char[start];
        if (inner == forbidden) break;
      }
      if (end - start > longest_word) break;
      word.insert(word.begin(), text::upper(characters[start].c));
      if (best[start] == -forbidden) continue;
      const double boundary = end < count ? cost_word[end - 1] : 0;
      if (boundary == forbidden) continue;
      const double plain = lexicon.value(word);
      double value =
          plain * static_cast<double>(word.size()) - word_cost - (plain == 0 ? unknown_cost : 0);
      // A word keyed twice run together ("PETERPETER"): operators repeat.
      const std::size_t half = word.size() / 2;
      if (plain < value_known && half >= 2 && word.size() % 2 == 0 &&
          word.compare(0, half, word, half, half) == 0) {
        value -= doubled_cost;
      }
      // The same characters just before: a word said twice.
      const std::size_t length = end - start;
      if (plain < value_known && length >= 2 && start >= length) {
        bool same = true;
        for (std::size_t k = 0; same && k < length; ++k) {
          same = characters[start - length + k].c == characters[start + k].c;
        }
        if (same) value += repeat_value * static_cast<double>(length);
      }
      std::string text_repaired;
      if (plain < value_cut) {
        std::string candidate;
        const double again = repair(start, end, candidate);
        if (again > value) {
          value = again;
          text_repaired = std::move(candidate);
        }
      }
      const double score = best[start] + value - inner - boundary;
      if (score > best[end]) {
        best[end] = score;
        from[end] = start;
        value_of[end] = value;
        repaired[end] = std::move(text_repaired);
      }
    }
    if (best[end] == -forbidden) {
      // A word longer than any the reading takes: as classified.
      best[end] = best[end - 1] - (end - 1 < cost_word.size() ? cost_word[end - 1] : 0);
      from[end] = end - 1;
    }
  }
  struct Span {
    std::size_t start, end;
    double value;
    std::string repaired;
  };
  std::vector<Span> spans;
  for (std::size_t end = count; end > 0; end = from[end]) {
    spans.push_back({from[end], end, value_of[end], repaired[end]});
  }
  std::reverse(spans.begin(), spans.end());

  reading.gap_class.assign(n, 'e');
  for (std::size_t k = 0; k + 1 < count; ++k) reading.gap_class[characters[k].last] = 'c';
  for (const Span& span : spans) {
    if (span.end < count) reading.gap_class[characters[span.end - 1].last] = 'w';
  }
  reading.gap_class[n - 1] = '-';

  // The words, with the error sign taking back the word before it.
  const auto put_word = [&](std::size_t start, std::size_t end, bool known,
                            const std::string& text) {
    ReadWord w;
    w.text = text;
    if (w.text.empty()) {
      for (std::size_t k = start; k < end; ++k) w.text += characters[k].c;
    }
    w.known = known;
    if (start > 0) {
      w.gap_units = reading.gap_units[characters[start - 1].last];
      w.run_together = cost_char[start - 1] < cost_word[start - 1];
    }
    const bool e_run = w.text.size() >= 5 &&
                       std::all_of(w.text.begin(), w.text.end(), [](char c) { return c == 'e'; });
    if (e_run) {
      if (!reading.words.empty()) {
        reading.taken_back.push_back(reading.words.back().text);
        reading.words.pop_back();
      }
      return;
    }
    reading.words.push_back(std::move(w));
  };
  for (const Span& span : spans) {
    if (!span.repaired.empty()) {
      put_word(span.start, span.end, true, span.repaired);
      continue;
    }
    std::size_t start = span.start;
    for (std::size_t k = span.start; k < span.end; ++k) {
      if (!is_error_character(characters[k])) continue;
      if (k > start) put_word(start, k, false, {});
      if (!reading.words.empty()) {
        reading.taken_back.push_back(reading.words.back().text);
        reading.words.pop_back();
      }
      start = k + 1;
    }
    if (start < span.end) put_word(start, span.end, start == span.start && span.value > 0, {});
  }
  for (const ReadWord& w : reading.words) {
    if (!reading.text.empty()) reading.text += ' ';
    reading.text += w.text;
  }
  return reading;
}

}  // namespace beeplo
