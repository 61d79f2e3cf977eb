// The whole-over reading of the hand key: an over read again at its end
// from its recorded marks and gaps, all at once, as a good operator reads a
// person's fist.
//
// - Each mark is measured against the dots and dashes near it, each gap
//   against the gaps inside characters near it and the over's character
//   and word gaps (in the unit near it), so a weight of up to a third of a
//   unit, a dash of 2.5 to 4 dots, jitter of a fifth and a speed that
//   drifts within the over are followed, and the first word is read at the
//   speed of the keying around it. Every length gets a cost for each class
//   it may be (how far from that class's centre, in the class's spread in
//   this over), not a class alone.
// - The reading is the cheapest by dynamic programming over the marks: a
//   word may end at any gap, and is read as the best characters of the
//   code table, as the best digits, or as a word of the lexicon the trainer
//   gives (the vocabulary, the calls) with as many marks; it costs its
//   marks' and gaps' costs and what the word is worth (a known word, a
//   call, a number, a report or cut number costs less than letters no
//   lexicon has, the word just before keyed again little). Letters no
//   lexicon has cost as a model of spelling learnt from the lexicon's own
//   words says (which letter follows two others, how words begin and
//   end), so "PETER MILLER" costs less than "PETERMI LLER". So a word gap of
//   four units still splits words the lexicon knows, a mark or gap keyed
//   near the other class's length still makes a known word, and BK keyed
//   as one sign is read as BK (SK as one sign is the prosign).
// - The error sign (seven or more dots in one character, or a run of five
//   or more E's standing as a word) takes back the word before it.
//
// Pure: the standard library and the Morse code table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace beeplo {

// A key-down and the key-up after it, in any one unit of time (the
// receiver's are ms). The last key-up is the pause that ended the over.
struct KeyMark {
  double down = 0;
  double up = 0;
};

// What this over can hold, as the trainer knows it (upper case).
struct OverLexicon {
  std::vector<std::string> words;  // the vocabulary: abbreviations, Q codes, prosigns, names
  std::vector<std::string> calls;  // the operator's, the station's, the call list
  // What an over may tell of, known but each less likely than the
  // vocabulary: names, towns, rigs, antennas. With the rest, they teach
  // the reading how words no list has are spelled (which letters follow
  // which, how words begin and end).
  std::vector<std::string> names;
  bool numbers = true;      // digits: serials, power, age
  bool reports = true;      // 599, 57N, 5NN
  bool cut_numbers = true;  // serials in cut numbers: 1TT, 5N9
};

struct ReadWord {
  std::string text;  // as the receiver writes it: lower case, '#' not read
  bool known = false;
  // The gap before it in units of the over (0 for the first word), and
  // whether that gap was closer to a character's gap than to a word's
  // (a word run together with the one before, split by the lexicon).
  double gap_units = 0;
  bool run_together = false;
};

struct OverReading {
  std::string text;  // the words apart by one blank
  std::vector<ReadWord> words;
  std::vector<std::string> taken_back;  // the words the error sign took back
  // The over's unit fitted (the lengths' unit, the same as KeyMark's).
  double unit = 0;
  // Each mark's class, and each gap's in units, in the order of the marks.
  std::vector<bool> dash;
  std::vector<double> gap_units;
  // And each gap's class as read: 'e' inside a character, 'c' between
  // characters, 'w' between words, '-' the pause after the last mark.
  std::vector<char> gap_class;
};

OverReading read_over(const std::vector<KeyMark>& marks, const OverLexicon& lexicon);

}  // namespace beeplo
