// The words of a contact: the abbreviations the station understands, the
// prosigns in their letter forms and as the characters the receiver and the
// sender use for them, reports with cut numbers, the shape of a call, and
// the tolerance of one wrong, missing or extra character in a word.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace beeplo::qso {

// What a known word does in an over.
enum class WordRole {
  plain,               // understood, no further meaning for the station: TNX, FB, OM, ES, ...
  greeting,            // GM, GA, GE, GN, GD
  de,                  // DE
  cq,                  // CQ
  name_marker,         // NAME, NM, OP: a name follows
  qth_marker,          // QTH: a location follows
  report_marker,       // RST, RPT, SIG: a report follows
  rig_marker,          // RIG, TRX, XCVR
  antenna_marker,      // ANT
  power_marker,        // PWR
  weather_marker,      // WX
  temperature_marker,  // TEMP
  age_marker,          // AGE
  filler,              // IS, HR, HERE, MY, UR, NR, ...: may stand between a marker and its value
  please,              // PSE, PLS
  again,               // AGN: with PSE, a request to repeat
  how,                 // HW: "how do you copy?"
  slower,              // QRS
  faster,              // QRQ
  who_calls,           // QRZ
  frequency_busy,      // QRL
  call_word,           // CALL
  over_end,            // K, KN, BK, AR
  work_end,            // SK, VA: the end of the contact
  best_regards,        // 73
  farewell,            // GL, GB, CUL, CUAGN, 88, TU: closing words that end nothing alone
  separator,           // BT (=), KA (start), SN/VE (understood)
  weather_word,        // SUNNY, CLOUDY, RAIN, ...
  unit,                // W, WATTS, C, F, YRS, ...
};

struct Word {
  std::string_view text;  // the canonical form
  WordRole role;
};

// Every known word, in its canonical form (for the whole-over reading's
// lexicon).
std::vector<std::string_view> known_words();

// The known word a token is exactly, or nothing.
std::optional<Word> word_exact(std::string_view token);
// The one known word a token is with one wrong, missing or extra character
// (or one '#'), or nothing when none or more than one fits. Words of one
// letter are never matched so; words of two letters only through one '#'.
std::optional<Word> word_near(std::string_view token);

// True when read is word with exactly one character wrong, missing or extra
// ('#' counts as a wrong character; more than one '#' never matches).
bool near_word(std::string_view read, std::string_view word);

// The prosign a character of the receiver or sender stands for: '>' AR,
// '@' SK, '<' KA, '=' BT, ';' SN; empty for any other character.
std::string_view prosign_of_character(char c);

// A report of three signs: readability 1-5, strength 1-9, tone 1-9, each a
// digit or a cut number (A 1, U 2, V 3, E 5, B 7, D 8, N 9; T 0 never fits).
// Its value as a number (599), or 0 when the token is no report. With
// needs_digit, a token of cut letters only ("ENN") is no report: as a rule
// a report stands among other words only when it has a digit.
int report_value(std::string_view token, bool needs_digit);
// A report as the station keys it: "579", or with cut numbers "57N".
std::string report_text(int report, bool cut_numbers);
// A report as an operator may log it ("5NN", "599", " 599 "), or 0.
int report_logged(std::string_view text);

// True when a token looks like a call: 3 to 12 letters, digits and '/',
// with a letter and a digit, starting with a letter or digit.
bool call_shaped(std::string_view token);
// A call as given or typed, as the station keys it: upper case, letters,
// digits and '/' only.
std::string call_text(std::string_view call);
// The call without a prefix or suffix after or before '/': "K1ABC" for
// "DL/K1ABC" and "K1ABC/P" (the longest part that has a digit).
std::string call_base(std::string_view call);

// A name from outside (a country) as the station keys it: upper case,
// letters, digits, '/' and '-' inside a word; '&' becomes "ES", other
// characters separate words or go ("D'IVOIRE" becomes "DIVOIRE").
std::string sendable_name(std::string_view text);
// The same comparison form for a typed field: upper case, letters and
// digits only, words separated by one space.
std::string comparable(std::string_view text);

}  // namespace beeplo::qso
