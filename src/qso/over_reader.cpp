/*
 * Turns the decoded text of an over into an OverReading: calls, report, name, questions and
 * endings, with what was understood and what stayed unread. over_read() puts the context in upper
 * case and hands it to a Reader, which first classifies all words into tokens and then walks over
 * them by one index. Each handler looks ahead as far as its phrase goes and must leave the index
 * at least one token further on, or the reading would not end. The functions after the Reader
 * judge a finished reading, and reading_lexicon() collects words and calls an over may hold.
 */
#include "qso/over_reader.h"

#include <algorithm>

#include "qso/gazetteer.h"
#include "qso/station.h"
#include "qso/words.h"
#include "text/text.h"

namespace beeplo::qso {

namespace {

enum class Kind {
  word,        // a known word, exactly or with one error
  call,        // a call: a known one or one shaped like a call
  report,      // a report with a digit
  number,      // digits, maybe with a unit or a sign: 100W, -5C, 1985
  free,        // a word it does not know (a name, a city, ...)
  own_name,    // the station's own name: "TNX HANS"
  unreadable,  // a word with '#' that fits nothing
  query,       // "?" or "??" standing alone
  partial,     // the beginning or end of a station's call, asked: "DL1?"
};

// Only the member that belongs to the kind is filled: word for Kind::word, call for Kind::call,
// report for Kind::report. The others keep their defaults, so the kind has to be checked before
// they are read.
struct Token {
  std::string read;   // upper case, without the '?' at its end
  bool asks = false;  // it ended in '?'
  Kind kind = Kind::free;
  Word word{"", WordRole::plain};
  bool near = false;  // a known word or call read with one error
  CallRead call;
  int report = 0;
};

using text::upper;

using text::is_digit;

bool has_hash(std::string_view s) { return s.find('#') != std::string_view::npos; }

// Splits the text into words. The prosign characters stand alone even when
// keyed without a word gap; '.', ',' and ':' separate; a character that is
// none of the receiver's becomes '#'.
std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (char c : text) {
    // Where char is signed, a byte above 127 would be negative without the cast and would count as
    // a blank instead of an unreadable sign.
    const auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 127) {
      flush();
    } else if (!prosign_of_character(c).empty()) {
      flush();
      words.emplace_back(1, c);
    } else if (c == '.' || c == ',' || c == ':') {
      flush();
    } else {
      const char v = upper(c);
      const bool kept =
          (v >= 'A' && v <= 'Z') || is_digit(v) || v == '/' || v == '#' || v == '?' || v == '-';
      // An unknown character is replaced, not dropped, so the word keeps its length for the later
      // comparisons that allow one error.
      word += kept ? v : '#';
    }
  }
  flush();
  return words;
}

// Takes an optional minus, at least one digit and then nothing or exactly one of the units: 100W
// and -5C pass, while W alone has no digit and 7W5 leaves "W5".
bool is_number(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  const std::size_t digits_start = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  if (i == digits_start) return false;
  const std::string_view rest = s.substr(i);
  return rest.empty() || rest == "W" || rest == "KW" || rest == "C" || rest == "F" || rest == "M" ||
         rest == "Y" || rest == "YRS" || rest == "WPM";
}

// A call of the context the word is, exactly or with one error; a call
// with a prefix or suffix counts as near its bare form.
std::optional<CallRead> known_call(std::string_view read, const ReadingContext& context) {
  struct Known {
    std::string_view call;
    CallOwner owner;
    int station;
  };
  std::vector<Known> known;
  if (!context.own_call.empty()) known.push_back({context.own_call, CallOwner::own, -1});
  for (std::size_t i = 0; i < context.station_calls.size(); ++i) {
    if (!context.station_calls[i].empty()) {
      // The index is that of the context, with empty calls still counted, because call_phrase()
      // uses it to look the call up again.
      known.push_back({context.station_calls[i], CallOwner::station, static_cast<int>(i)});
    }
  }
  for (const Known& k : known) {
    // All calls are tried for equality before any is tried with an error, so an exact call cannot
    // be made doubtful by a similar one.
    if (read == k.call) return CallRead{std::string(read), k.owner, k.station, true};
  }
  if (read.size() < 3) return std::nullopt;
  std::optional<CallRead> found;
  for (const Known& k : known) {
    // Besides one error, equal bases count if at least one side is bare, so a station's call heard
    // with an added /P still matches, whichever side carries the addition.
    const bool near =
        near_word(read, k.call) || (read != k.call && (call_base(read) == call_base(k.call)) &&
                                    (call_base(read) == read || call_base(k.call) == k.call));
    if (!near) continue;
    if (found) return std::nullopt;  // near two calls: it cannot tell which
    found = CallRead{std::string(read), k.owner, k.station, false};
  }
  return found;
}

// A word asked with '?' at its end ("DL1?", "XYZ?"), read without it.
bool is_partial_call(std::string_view read, const ReadingContext& context) {
  // partial_call_fits() gets the word with its question mark, which classify() has removed. Only
  // the stations' calls are tried, not the own one.
  const std::string asked = std::string(read) + '?';
  return std::any_of(context.station_calls.begin(), context.station_calls.end(),
                     [&](const std::string& call) { return text::partial_call_fits(asked, call); });
}

// Takes the first kind that fits, from the surest to the vaguest: exact words, a part of a
// station's call, known calls, reports, numbers, the station's name, words with one error, and
// last the mere shape of a call. Moving a test changes readings: with call_shaped() first, a
// misread known call could count as a stranger's.
Token classify(std::string word, const ReadingContext& context) {
  Token t;
  while (!word.empty() && word.back() == '?') {
    word.pop_back();
    t.asks = true;
  }
  // A question mark inside a word asks nothing and counts as an unreadable sign: "W?AW?" is read
  // as W#AW with asks set.
  std::replace(word.begin(), word.end(), '?', '#');
  t.read = word;
  if (word.empty()) {
    t.kind = Kind::query;
    return t;
  }
  if (word.size() == 1 && !prosign_of_character(word[0]).empty()) {
    t.kind = Kind::word;
    // Dereferenced without a check, so the word list must hold each spelling that
    // prosign_of_character() can return.
    t.word = *word_exact(prosign_of_character(word[0]));
    return t;
  }
  if (auto w = word_exact(word)) {
    t.kind = Kind::word;
    t.word = *w;
    return t;
  }
  if (t.asks && is_partial_call(word, context)) {
    t.kind = Kind::partial;
    return t;
  }
  if (auto call = known_call(word, context)) {
    t.kind = Kind::call;
    t.call = *call;
    t.near = !call->exact;
    return t;
  }
  // report_value() gives 0 for a word that is no report. The test stands before is_number(), which
  // would take 599 as a plain number.
  if (int report = report_value(word, true)) {
    t.kind = Kind::report;
    t.report = report;
    return t;
  }
  if (is_number(word)) {
    t.kind = Kind::number;
    return t;
  }
  if (!context.station_name.empty() &&
      (word == context.station_name || near_word(word, context.station_name))) {
    t.kind = Kind::own_name;
    t.near = word != context.station_name;
    return t;
  }
  if (auto w = word_near(word)) {
    t.kind = Kind::word;
    t.word = *w;
    t.near = true;
    return t;
  }
  if (call_shaped(word)) {
    t.kind = Kind::call;
    t.call = CallRead{word, CallOwner::other, -1, false};
    return t;
  }
  t.kind = has_hash(word) ? Kind::unreadable : Kind::free;
  return t;
}

// A report-shaped word with a digit and one unreadable sign: "5#9".
bool unclear_report(std::string_view read) {
  // Passes three characters with exactly one '#' and at least one digit: 5#9 and 5N# fit, ##9 and
  // #NN do not.
  if (read.size() != 3) return false;
  int hashes = 0;
  bool digit = false;
  for (char c : read) {
    if (c == '#') {
      ++hashes;
    } else if (is_digit(c)) {
      digit = true;
    } else if (std::string_view("AUVEBDN").find(c) == std::string_view::npos) {
      return false;
    }
  }
  return hashes == 1 && digit;
}

// Reads one over: it holds a reference to the context, which must outlive it, and read() moves the
// result out, so each object serves for one reading.
class Reader {
 public:
  Reader(std::string_view decoded, const ReadingContext& context) : context_(context) {
    const std::vector<std::string> words = split_words(decoded);
    for (const std::string& w : words) tokens_.push_back(classify(w, context));
    // A lone unreadable sign closing an over is most likely KN keyed as one
    // sign (-.--.), which the receiver's table does not hold.
    if (tokens_.size() > 1 && tokens_.back().read == "#" && !tokens_.back().asks) {
      Token& kn = tokens_.back();
      kn.kind = Kind::word;
      kn.word = *word_exact("KN");
      kn.near = true;
    }
  }

  OverReading read() {
    while (i_ < tokens_.size()) step();
    return std::move(r_);
  }

 private:
  const Token& at(std::size_t j) const { return tokens_[j]; }
  bool has(std::size_t j) const { return j < tokens_.size(); }
  bool is_word(std::size_t j, WordRole role) const {
    return has(j) && at(j).kind == Kind::word && at(j).word.role == role;
  }
  bool is_query(std::size_t j) const { return has(j) && at(j).kind == Kind::query; }

  void understood(const Token& t, std::string text) {
    r_.understood.push_back({std::move(text), t.read, t.near});
  }
  void understood(const Token& t) { understood(t, std::string(t.word.text)); }
  void ask(Question q) {
    if (!r_.asks(q)) r_.questions.push_back(q);
  }
  void unread(const Token& t) { r_.unread.push_back(t.read + (t.asks ? "?" : "")); }

  // Skips the words that may stand between a marker and its value.
  std::size_t skip_fillers(std::size_t j) const {
    while (is_word(j, WordRole::filler) || is_word(j, WordRole::separator)) ++j;
    return j;
  }

  // A word that can be a name or a location: one the station does not
  // know, or (as the first word, or again) a plain word of four letters or
  // more, such as the city NICE.
  bool value_word(std::size_t j, const std::vector<std::size_t>& before) const {
    if (!has(j) || at(j).asks) return false;
    const Token& t = at(j);
    if (t.kind == Kind::free || t.kind == Kind::unreadable || t.kind == Kind::own_name) return true;
    if (t.kind == Kind::word && t.near) return true;
    // before holds the indices already taken; without this test the second NICE of "NICE NICE"
    // would end the value after the first.
    const bool again = !before.empty() && at(before.front()).read == t.read;
    return (before.empty() || again) && t.kind == Kind::word && t.word.text.size() >= 4 &&
           (t.word.role == WordRole::plain || t.word.role == WordRole::weather_word);
  }

  static bool same_value(std::string_view a, std::string_view b) {
    return a == b || near_word(a, b) || near_word(b, a);
  }

  // Handles the phrase that starts at i_ and moves i_ past it. Calls and DE go to call_phrase()
  // first; known words with other roles end in word_step().
  void step() {
    const Token& t = at(i_);
    if (t.kind == Kind::call || (t.kind == Kind::word && t.word.role == WordRole::de)) {
      call_phrase();
      return;
    }
    switch (t.kind) {
      case Kind::partial:
        r_.partial_calls.push_back(t.read);
        understood(t, t.read + "?");
        ++i_;
        return;
      case Kind::query:
        ask(Question::repeat);
        understood(t, t.read.empty() ? "?" : t.read);
        ++i_;
        return;
      case Kind::report:
        report_run(i_);
        return;
      case Kind::number:
        r_.content = true;
        understood(t, t.read);
        ++i_;
        return;
      case Kind::free:
        if (t.read == "EE") {
          // The last dits keyed as one word.
          r_.dit_dit = true;
          r_.understood.push_back({"E E", "EE", false});
          ++i_;
          return;
        }
        // At least two E in a row are needed, and the whole run is taken as one sign; a lone E
        // goes to the unread words.
        if (t.read == "E" && has(i_ + 1) && at(i_ + 1).read == "E") {
          while (has(i_) && at(i_).read == "E") ++i_;
          r_.dit_dit = true;
          r_.understood.push_back({"E E", "E E", false});
          return;
        }
        unread(t);
        ++i_;
        return;
      case Kind::own_name:
        r_.content = true;
        understood(t, context_.station_name);
        ++i_;
        return;
      case Kind::unreadable:
        // Only while no report has been read: an unclear copy after a clear one changes nothing.
        if (unclear_report(t.read) && r_.report == 0) r_.report_unclear = true;
        unread(t);
        ++i_;
        return;
      case Kind::word:
      case Kind::call:
        break;
    }
    word_step();
  }

  // Collects a group of calls: those before DE are called, those after it send. "DL1ABC DE W1AW"
  // puts DL1ABC into to and W1AW into from. A second DE ends the group, and step() opens a new one
  // with it.
  void call_phrase() {
    CallPhrase phrase;
    std::size_t j = i_;
    while (has(j)) {
      const Token& t = at(j);
      if (t.kind == Kind::call) {
        (phrase.de ? phrase.from : phrase.to).push_back(t.call);
        understood(t,
                   t.call.owner == CallOwner::other
                       ? t.read
                       : (t.call.owner == CallOwner::own
                              ? context_.own_call
                              : context_.station_calls[static_cast<std::size_t>(t.call.station)]));
        ++j;
      } else if (!phrase.de && t.kind == Kind::word && t.word.role == WordRole::de) {
        phrase.de = true;
        understood(t);
        ++j;
      } else if (!phrase.de && j > i_ && t.read.size() <= 2 && has_hash(t.read) && has(j + 1) &&
                 at(j + 1).kind == Kind::call) {
        // An unreadable short word between two calls is DE.
        phrase.de = true;
        r_.understood.push_back({"DE", t.read, true});
        ++j;
      } else {
        break;
      }
      if (t.asks) break;  // "W1AW?": the call, asked about, ends the group
    }
    if (!phrase.de) {
      // Without DE: the own call is the sender's, the others are called.
      std::vector<CallRead> to;
      // An operator who sends only the own call is thereby read as the sender, while a station's
      // call alone is read as called.
      for (CallRead& c : phrase.to) (c.owner == CallOwner::own ? phrase.from : to).push_back(c);
      phrase.to = std::move(to);
    }
    r_.calls.push_back(std::move(phrase));
    i_ = j;
  }

  // One or more copies of a report from j on; the first readable one
  // counts. Shown once, as its value: "599" for "5NN 5NN".
  void report_run(std::size_t j) {
    // For "5#9 599" the first copy gives 0 and is noted as unread, the second gives 599; the run
    // ends with the value 599 and no unclear report.
    int copies = 0;
    int value = 0;
    std::string as_read;
    while (has(j) && copies < 3) {
      const Token& t = at(j);
      int copy = t.kind == Kind::report ? t.report : 0;
      if (copy == 0 && t.kind != Kind::call && !t.asks) copy = report_value(t.read, false);
      if (copy == 0 && !unclear_report(t.read)) break;
      if (copy == 0) unread(t);
      if (value == 0) value = copy;
      as_read += (as_read.empty() ? "" : " ") + t.read;
      ++copies;
      ++j;
    }
    if (value != 0) {
      // The first report of the over stands; a later one is shown as understood but not stored.
      if (r_.report == 0) r_.report = value;
      r_.report_unclear = false;
      r_.understood.push_back({std::to_string(value), as_read, false});
    } else if (copies > 0 && r_.report == 0) {
      r_.report_unclear = true;
    }
    r_.content = r_.content || copies > 0;
    i_ = j;
  }

  // NAME or QTH: the value after the marker, once or repeated.
  void value_phrase(const Token& marker, Question question, std::optional<Heard>& heard,
                    int most_words) {
    std::size_t j = skip_fillers(i_ + 1);
    const bool please = please_before_;
    if (marker.asks || is_query(j) || is_word(j, WordRole::again)) {
      ask(question);
      understood(marker, std::string(marker.word.text) + "?");
      // With the question mark on the marker itself only the marker is used up; otherwise the "?"
      // or AGN at j goes with it.
      i_ = (marker.asks || !has(j)) ? i_ + 1 : j + 1;
      return;
    }
    std::vector<std::size_t> words;
    // Up to twice the allowed length is gathered, so that a value sent twice fits: two words for a
    // name, six for a QTH.
    while (static_cast<int>(words.size()) < 2 * most_words && value_word(j, words)) {
      words.push_back(j);
      ++j;
    }
    if (words.empty()) {
      // "PSE NAME" with no value behind it is a request; the bare marker asks nothing.
      if (please) ask(question);
      understood(marker, std::string(marker.word.text) + (please ? "?" : ""));
      ++i_;
      return;
    }
    // A value keyed twice ("BOB BOB", "NEW YORK NEW YORK") counts once; of
    // the two copies the one without an unreadable character is taken.
    std::size_t count = words.size();
    std::size_t take_from = 0;
    // "NEW YORK NEW YORK" has four words, so half is 2 and word 0 is compared with word 2, word 1
    // with word 3. An odd count cannot be two equal copies.
    if (count % 2 == 0) {
      const std::size_t half = count / 2;
      bool repeated = true;
      for (std::size_t k = 0; k < half; ++k) {
        repeated = repeated && same_value(at(words[k]).read, at(words[k + half]).read);
      }
      if (repeated) {
        int hashes_first = 0;
        int hashes_second = 0;
        for (std::size_t k = 0; k < half; ++k) {
          hashes_first += has_hash(at(words[k]).read);
          hashes_second += has_hash(at(words[k + half]).read);
        }
        if (hashes_second < hashes_first) take_from = half;
        count = half;
      }
    }
    if (static_cast<int>(count) > most_words) {
      // Not a repetition and longer than a value: the rest is not part of it.
      count = static_cast<std::size_t>(most_words);
      // Setting j back leaves the surplus to step(): of "NAME HANS PETER", with one word allowed,
      // HANS is the name and PETER is read on its own.
      j = words[count - 1] + 1;
    }
    std::string value;
    for (std::size_t k = take_from; k < take_from + count; ++k) {
      if (!value.empty()) value += ' ';
      value += at(words[k]).read;
    }
    // Each copy's unreadable words count as unread, even where the other
    // copy made the value out.
    for (std::size_t k : words) {
      // Words from j on are read again by step(), which notes them itself; without the test on j
      // they would be noted twice.
      if (k < j && has_hash(at(k).read)) unread(at(k));
    }
    // A later NAME or QTH in the same over replaces the value; the second member tells whether it
    // is free of unreadable signs.
    heard = Heard{value, !has_hash(value)};
    r_.content = true;
    understood(marker);
    r_.understood.push_back({value, value, false});
    i_ = j;
  }

  // RIG, ANT, PWR, WX, TEMP, AGE: what follows is the operator's own
  // business; the station takes up to four words of it.
  void topic_phrase(const Token& marker, bool& flag, std::optional<Question> question,
                    std::string* told = nullptr) {
    std::size_t j = i_ + 1;
    if (marker.asks || is_query(j)) {
      if (question) ask(*question);
      understood(marker, std::string(marker.word.text) + "?");
      i_ = marker.asks ? i_ + 1 : j + 1;
      return;
    }
    std::string content;
    int taken = 0;
    while (is_word(j, WordRole::filler)) ++j;
    while (has(j) && taken < 4) {
      const Token& t = at(j);
      // Rig names look like calls ("IC7300"); a known call ends the topic.
      if (t.asks || t.kind == Kind::query) break;
      if (t.kind == Kind::call && t.call.owner != CallOwner::other) break;
      if (t.kind == Kind::word) {
        const WordRole role = t.word.role;
        const bool part = role == WordRole::filler || role == WordRole::plain ||
                          role == WordRole::weather_word || role == WordRole::unit;
        // ES and TNX end the topic whatever their role, and so does a word of a role not listed
        // above, such as the next marker.
        if (!part || t.word.text == "ES" || t.word.text == "TNX") break;
      }
      if (has_hash(t.read)) unread(t);
      if (!content.empty()) content += ' ';
      content += t.kind == Kind::word ? std::string(t.word.text) : t.read;
      ++taken;
      ++j;
    }
    flag = true;
    r_.content = true;
    understood(marker);
    if (told != nullptr && !has_hash(content)) *told = content;
    if (!content.empty()) r_.understood.push_back({content, content, false});
    i_ = j;
  }

  void word_step() {
    const Token& t = at(i_);
    const bool please = please_before_;
    // Cleared before the word is handled, so that PSE reaches only the next known word; fillers
    // and the NAME and QTH cases put it back.
    please_before_ = false;
    switch (t.word.role) {
      case WordRole::cq:
        r_.cq = true;
        understood(t);
        ++i_;
        return;
      case WordRole::name_marker:
        please_before_ = please;
        value_phrase(t, Question::name, r_.name, 1);
        please_before_ = false;
        return;
      case WordRole::qth_marker:
        please_before_ = please;
        value_phrase(t, Question::qth, r_.qth, 3);
        please_before_ = false;
        return;
      case WordRole::report_marker: {
        // RPT is listed as a report marker, but after PSE it asks to repeat the over, so this case
        // comes before the question for the report.
        if (t.word.text == "RPT" && please && !t.asks) {
          ask(Question::repeat);
          understood(t);
          ++i_;
          return;
        }
        const std::size_t j = skip_fillers(i_ + 1);
        if (t.asks || is_query(j) || (please && !has(j))) {
          ask(Question::report);
          understood(t, std::string(t.word.text) + "?");
          i_ = t.asks ? i_ + 1 : (is_query(j) ? j + 1 : j);
          return;
        }
        understood(t);
        ++i_;
        if (has(j) && at(j).kind != Kind::call && !at(j).asks &&
            (report_value(at(j).read, false) != 0 || unclear_report(at(j).read))) {
          report_run(j);
        }
        return;
      }
      case WordRole::rig_marker:
        topic_phrase(t, r_.rig, Question::rig, &r_.rig_told);
        return;
      case WordRole::antenna_marker:
        topic_phrase(t, r_.antenna, Question::antenna, &r_.antenna_told);
        return;
      case WordRole::power_marker:
        topic_phrase(t, r_.power, Question::power);
        return;
      case WordRole::weather_marker:
        topic_phrase(t, r_.weather, Question::weather, &r_.weather_told);
        return;
      case WordRole::temperature_marker:
        topic_phrase(t, r_.weather, Question::weather, &r_.temperature_told);
        return;
      case WordRole::age_marker:
        topic_phrase(t, r_.age, std::nullopt);
        return;
      case WordRole::please:
        understood(t);
        please_before_ = true;
        ++i_;
        return;
      case WordRole::again:
        if (i_ > 0 && at(i_ - 1).kind == Kind::word && at(i_ - 1).word.text == "CU") {
          // "CU AGN": see you again, a closing word.
          r_.content = true;
          understood(t);
          ++i_;
          return;
        }
        ask(Question::repeat);
        understood(t, t.asks ? "AGN?" : "AGN");
        ++i_;
        return;
      case WordRole::how:
        ask(Question::copy);
        understood(t, "HW?");
        ++i_;
        if (has(i_) && at(i_).kind == Kind::word &&
            (at(i_).word.text == "CPY" || at(i_).word.text == "COPY")) {
          understood(at(i_), std::string(at(i_).word.text) + "?");
          ++i_;
        }
        return;
      case WordRole::slower:
      case WordRole::faster: {
        r_.speed_request =
            t.word.role == WordRole::slower ? SpeedRequest::slower : SpeedRequest::faster;
        std::string text(t.word.text);
        ++i_;
        if (has(i_) && at(i_).kind == Kind::number) {
          // atoi stops at the unit, so 20WPM gives 20. A number outside 5 to 60 is left for step()
          // to read as a plain number, and the request stands without a speed.
          const int wpm = std::atoi(at(i_).read.c_str());
          if (wpm >= 5 && wpm <= 60) {
            r_.speed_wpm = wpm;
            text += " " + at(i_).read;
            ++i_;
          }
        }
        r_.understood.push_back({text, t.read, t.near});
        return;
      }
      case WordRole::who_calls:
        ask(Question::qrz);
        understood(t, "QRZ?");
        ++i_;
        return;
      case WordRole::frequency_busy:
        ask(Question::qrl);
        understood(t, "QRL?");
        ++i_;
        return;
      case WordRole::call_word: {
        const std::size_t j = i_ + 1;
        if (t.asks || is_query(j) || (please && !has(j))) {
          ask(Question::call);
          understood(t, "CALL?");
          i_ = t.asks ? i_ + 1 : (is_query(j) ? j + 1 : j);
          return;
        }
        r_.content = true;
        understood(t);
        ++i_;
        return;
      }
      case WordRole::over_end:
        // A later ending in the over overwrites an earlier one, so the last counts. A word of this
        // role other than K, KN and BK is taken as AR.
        r_.end = t.word.text == "K"    ? OverEnd::k
                 : t.word.text == "KN" ? OverEnd::kn
                 : t.word.text == "BK" ? OverEnd::bk
                                       : OverEnd::ar;
        understood(t);
        ++i_;
        return;
      case WordRole::work_end:
        r_.end = OverEnd::sk;
        r_.closing = true;
        r_.content = true;
        understood(t);
        ++i_;
        return;
      case WordRole::best_regards:
        r_.closing = true;
        r_.content = true;
        understood(t);
        ++i_;
        return;
      case WordRole::separator:
        understood(t, t.word.text == "BT" ? "=" : std::string(t.word.text));
        ++i_;
        return;
      // A filler between PSE and its word must not use up the request, so the flag is put back.
      case WordRole::filler:
        // "UR" before a report: "UR 5NN".
        please_before_ = please;
        understood(t);
        ++i_;
        if (t.word.text == "UR" && has(i_) && at(i_).kind != Kind::call && !at(i_).asks &&
            (report_value(at(i_).read, false) != 0 || unclear_report(at(i_).read))) {
          report_run(i_);
        }
        return;
      case WordRole::de:
      case WordRole::plain:
      case WordRole::greeting:
      case WordRole::farewell:
      case WordRole::weather_word:
      case WordRole::unit:
        r_.content = true;
        understood(t);
        ++i_;
        return;
    }
  }

  const ReadingContext& context_;
  std::vector<Token> tokens_;
  std::size_t i_ = 0;
  // Set by PSE and cleared by word_step(); tokens that do not reach word_step(), such as calls,
  // leave it standing.
  bool please_before_ = false;
  OverReading r_;
};

}  // namespace

bool OverReading::asks(Question q) const {
  return std::find(questions.begin(), questions.end(), q) != questions.end();
}

// A word read with an error is followed by its read form, so a KN made out of a closing '#' shows
// as KN(#).
std::string OverReading::understood_text() const {
  std::string text;
  for (const Understood& u : understood) {
    if (!text.empty()) text += ' ';
    text += u.text;
    if (u.near) text += "(" + u.as_read + ")";
  }
  return text;
}

OverReading over_read(std::string_view decoded, const ReadingContext& context) {
  // The words are compared in upper case, so the context is copied and raised once; the Reader
  // refers to this copy, which lives until the result is returned.
  ReadingContext upper_context = context;
  auto to_upper = [](std::string& s) {
    for (char& c : s) c = upper(c);
  };
  to_upper(upper_context.own_call);
  for (std::string& call : upper_context.station_calls) to_upper(call);
  to_upper(upper_context.station_name);
  return Reader(decoded, upper_context).read();
}

// Weighs the calls addressed in the over: an exact reading of this station's call decides at once,
// then a near one counts; wrong means that only other calls were addressed, absent that there were
// none.
CallCheck called_check(const OverReading& reading, int station) {
  bool any = false;
  bool near = false;
  for (const CallPhrase& p : reading.calls) {
    for (const CallRead& c : p.to) {
      any = true;
      if (c.owner == CallOwner::station && c.station == station) {
        if (c.exact) return CallCheck::right;
        near = true;
      }
    }
  }
  return near ? CallCheck::near : (any ? CallCheck::wrong : CallCheck::absent);
}

// The counterpart for the sender, with the same order of results, comparing the calls in from with
// the own call. A lone own call without DE counts too, as call_phrase() puts it there.
CallCheck sender_check(const OverReading& reading) {
  bool any = false;
  bool near = false;
  for (const CallPhrase& p : reading.calls) {
    for (const CallRead& c : p.from) {
      any = true;
      if (c.owner == CallOwner::own) {
        if (c.exact) return CallCheck::right;
        near = true;
      }
    }
  }
  return near ? CallCheck::near : (any ? CallCheck::wrong : CallCheck::absent);
}

// Prefers the own call, even if misread, over a strange one read earlier; otherwise gives the
// first sender, or an empty string without any.
std::string sender_as_read(const OverReading& reading) {
  std::string first;
  for (const CallPhrase& p : reading.calls) {
    for (const CallRead& c : p.from) {
      if (c.owner == CallOwner::own) return c.as_read;
      if (first.empty()) first = c.as_read;
    }
  }
  return first;
}

bool calls_in_order(const OverReading& reading, int station) {
  for (const CallPhrase& p : reading.calls) {
    // Both calls must be exact and stand in the same phrase around DE, or around an unreadable
    // word taken as DE; right calls spread over two phrases do not count.
    if (!p.de) continue;
    const bool to = std::any_of(p.to.begin(), p.to.end(), [&](const CallRead& c) {
      return c.owner == CallOwner::station && c.station == station && c.exact;
    });
    const bool from = std::any_of(p.from.begin(), p.from.end(), [](const CallRead& c) {
      return c.owner == CallOwner::own && c.exact;
    });
    if (to && from) return true;
  }
  return false;
}

// Finds an over in which the own call is called and the station's call sends. Unlike
// calls_in_order() it accepts near readings, so an error in a call does not hide the reversal.
bool calls_reversed(const OverReading& reading, int station) {
  for (const CallPhrase& p : reading.calls) {
    if (!p.de) continue;
    const bool own_called = std::any_of(
        p.to.begin(), p.to.end(), [](const CallRead& c) { return c.owner == CallOwner::own; });
    const bool station_sends = std::any_of(p.from.begin(), p.from.end(), [&](const CallRead& c) {
      return c.owner == CallOwner::station && c.station == station;
    });
    if (own_called && station_sends) return true;
  }
  return false;
}

namespace {

// Words of a rig and an antenna that no list of the stations has.
constexpr std::string_view rig_words[] = {"ICOM", "YAESU", "KENWOOD", "ELECRAFT", "FLEX",
                                          "UP",   "HIGH",  "M",       "FT",       "FEET"};

}  // namespace

// Puts together the known words and the station's name, the calls of the context, and as names a
// fixed list of station words, town words and rig words.
OverLexicon reading_lexicon(const ReadingContext& context) {
  OverLexicon lexicon;
  for (const std::string_view word : known_words()) lexicon.words.emplace_back(word);
  if (!context.station_name.empty()) lexicon.words.push_back(context.station_name);
  if (!context.own_call.empty()) lexicon.calls.push_back(context.own_call);
  for (const std::string& call : context.station_calls) lexicon.calls.push_back(call);
  // Built once and copied into each lexicon, so nothing that depends on the context may go in
  // here.
  static const std::vector<std::string> told = [] {
    std::vector<std::string> words;
    for (const std::string_view w : station_words()) words.emplace_back(w);
    // A town's words of three letters or more ("NEW YORK", not "EL" of
    // "EL PASO": short words are too easily made by chance).
    for (const std::string_view town : gazetteer_towns()) {
      for (const std::string_view w : text::words_of(town)) {
        if (w.size() >= 3) words.emplace_back(w);
      }
    }
    for (const std::string_view w : rig_words) words.emplace_back(w);
    return words;
  }();
  lexicon.names = told;
  return lexicon;
}

}  // namespace beeplo::qso
