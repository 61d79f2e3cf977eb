// A Morse decoder of the test kit's own, for tests that read keyed tones
// back out of sound (the program's WAV output or synthesized signals) or
// decode key edges directly.
//
// How it works:
// - Tones: the power spectrum averaged over the whole sound (Hann frames of
//   about 85 ms, half overlapping); every local peak between lowest_hz and
//   highest_hz that stands snr_db above the band's median, is no more than
//   weakest_db below the strongest peak and lies separation_hz or more from
//   every stronger one is a tone. Its frequency comes from the peak's three
//   bins (within about 1 Hz). A peak must also stand prominence_db above
//   the lowest power within separation_hz / 2 on each side, so the ripples
//   on the skirt of a keyed tone (its keying sidebands, some 25 dB down)
//   are not taken for tones.
// - Envelope: the sound mixed down against the tone (in phase and in
//   quadrature) and smoothed by two moving means of 7 ms, a symmetric
//   filter whose delay is taken out. It keeps a tone 143 Hz or more away
//   at least 26 dB down, and elements down to about 15 ms (80 wpm). Once
//   the speed is known, slower keying is read again through means of a
//   third of a unit (25 ms at most), a narrower filter.
// - Edges: the on level is the median of the envelope above half its
//   robust maximum, the off level the median below a quarter of that; the
//   key goes down at 60 % of the way between them and up at 40 %, and each
//   edge is timed where the envelope passes 50 % (interpolated between
//   samples). For the raised-cosine edges of the program's sidetone, of
//   length R, that is R / 2 after the key edge, on both edges, so lengths
//   are kept. Pulses and dropouts shorter than shortest_ns are taken out.
// - Classification: a unit is first estimated from the first 32 elements
//   (two clusters of lengths when they are dots and dashes; for elements of
//   one kind, their length against the shortest gaps). Then character by
//   character: gaps under 1.8 units are inside the character; inside a
//   character holding both kinds the elements split at the geometric mean
//   of the shortest and the longest, otherwise at sqrt(3) times the mean
//   element gap (or the unit, for a single element). The median of the
//   character's own dots, dashes / 3 and element gaps moves the unit
//   halfway; when a character of three elements or more is 1.7 times off,
//   the unit jumps to its value and the character is read again, so a
//   sudden step in speed costs a character or two. A gap between characters
//   is a word gap above max(4.6, 1.5 c) units, c being the lower quartile
//   of those gaps over the whole signal, so words also separate with the
//   program's 9-unit word gaps and its extra spacing. The limits sit
//   halfway between 1, 3 and 7 units on a logarithmic scale, where a
//   person's relative jitter errs as often on either side.
// - Figures (a text of some 120 characters, 10 seeds, any speed): no errors
//   up to 10 % jitter on elements and gaps, about 2.4 % of the characters
//   wrong at 15 %, 11 % at 20 %. Speed steps x1.5, x2, x3 are followed at
//   once; a step down to half speed or less costs two characters. Clean
//   tones, with edges from 20 us to 4 ms, are decoded exactly from 5 to
//   60 wpm, edges within 0.03 ms; so is a tone in white noise down to about
//   4 dB signal to noise in 500 Hz (noise of 1.6 rms against a tone of 0.5
//   at 48 kHz); two tones 150 Hz apart down to 15 dB between their levels
//   (the edges of the weaker then within 3 ms). The work: about 1 ms per
//   second of 48 kHz sound to find the tones, and 3 to 7 ms for each tone
//   decoded.
// Limits:
// - Tones closer than separation_hz merge; under about 140 Hz apart they
//   disturb each other's envelope even when found apart. A tone 20 dB or
//   more below another one 150 Hz away may not stand out of its skirt.
// - Texts of one kind of element only ("TTT", "EEE") are ambiguous: they are
//   read as dots when the gaps are not shorter than the elements.
// - A text whose words are mostly single characters, sent with extra
//   spacing, has no character gaps to compare with: its word gaps may be
//   read as character gaps.
// - A tone interrupted by fading or static crashes longer than shortest_ns
//   gives wrong elements.
// - Unknown codes decode as '#'.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "testkit/key_timeline.h"
#include "testkit/morse_code.h"
#include "testkit/sound.h"

namespace beeplo::testkit {

struct DecoderOptions {
  double lowest_hz = 300;
  double highest_hz = 1500;
  double separation_hz = 100;
  double weakest_db = -30;    // below the strongest tone
  double snr_db = 12;         // above the band's median power
  double prominence_db = 10;  // above the lowest power on either side
  std::size_t max_tones = 8;
  Nanoseconds shortest_ns = 10 * ms;
  const MorseTable* table = nullptr;  // nullptr: MorseTable::international()
};

struct TonePeak {
  double frequency_hz = 0;
  double level_db = 0;  // of its spectral peak, against the strongest (0 dB)
};

struct DecodedCharacter {
  std::string symbol;     // "#" for an unknown code
  Nanoseconds start = 0;  // its first key-down edge
  Nanoseconds end = 0;    // its last key-up edge
  bool operator==(const DecodedCharacter&) const = default;
};

struct DecodedSignal {
  double frequency_hz = 0;  // 0 when decoded from edges
  double level = 0;         // the tone's amplitude while on (0 from edges)
  std::vector<KeyEdge> edges;
  std::string text;  // the symbols, one blank between words
  std::vector<DecodedCharacter> characters;
  double wpm = 0;  // from the median unit over the signal; 0 without elements
};

// The tones present, strongest first.
std::vector<TonePeak> find_tones(const Sound& sound, const DecoderOptions& options = {});

// The keying of the tone at a frequency.
DecodedSignal decode_tone(const Sound& sound, double frequency_hz,
                          const DecoderOptions& options = {});

// Every tone found, decoded, in order of frequency; tones that give no
// element are left out.
std::vector<DecodedSignal> decode_sound(const Sound& sound, const DecoderOptions& options = {});

// Classifies key edges (alternately down and up; a leading up and a
// trailing down are ignored) into text.
DecodedSignal decode_edges(std::span<const KeyEdge> edges, const MorseTable& table);

}  // namespace beeplo::testkit
