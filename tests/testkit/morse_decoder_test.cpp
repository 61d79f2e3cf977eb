/*
 * Tests the decoder by round trip: text is keyed to a timeline of edges, decoded, and compared
 * with what was keyed. The DecodeEdgesTest cases hand the edges straight to decode_edges, so they
 * exercise timing alone. The DecodeSoundTest cases first render the edges with synthesize and let
 * decode_sound find the tones and recover the edges, which adds pitch, level and edge delay to the
 * checks. The WavFileTest cases also pass the sound through a file in a temporary folder.
 */
#include "testkit/morse_decoder.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "testkit/key_timeline.h"
#include "testkit/sound.h"

namespace beeplo::testkit {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the named namespace;
// inside the unnamed one below it would not be found, and failures would print raw bytes.
static void PrintTo(const DecodedCharacter& c, std::ostream* out) {
  *out << "{" << c.symbol << " " << c.start << ".." << c.end << "}";
}

namespace {

const char* const contact_text = "CQ DE DL1ABC = 5NN 599 TU 73 <SK>";

KeyTimeline keyed(std::string_view text, double wpm, Nanoseconds start = 150 * ms) {
  Keying keying;
  keying.wpm = wpm;
  keying.start = start;
  return key_text(text, keying);
}

// The decoded edges are the keyed ones, each 2 ms late (the middle of a
// 4 ms raised-cosine edge).
void expect_edges_kept(const DecodedSignal& decoded, const KeyTimeline& keyed,
                       Nanoseconds tolerance) {
  // A mismatch here returns from this helper but not from the calling test; it keeps the loop from
  // indexing past the decoded edges.
  ASSERT_EQ(decoded.edges.size(), keyed.edges.size());
  for (std::size_t i = 0; i < keyed.edges.size(); ++i) {
    EXPECT_EQ(decoded.edges[i].down, keyed.edges[i].down);
    // An edge keyed at 150 ms is expected at 152 ms, so a tolerance of ms / 5 accepts 151.8 to
    // 152.2 ms.
    EXPECT_NEAR(static_cast<double>(decoded.edges[i].time - keyed.edges[i].time - 2 * ms), 0,
                static_cast<double>(tolerance))
        << "edge " << i;
  }
}

TEST(DecodeEdgesTest, CleanKeyingAtEverySpeed) {
  for (const double wpm : {5.0, 8.0, 13.0, 20.0, 28.0, 40.0, 50.0, 60.0}) {
    SCOPED_TRACE(wpm);
    const KeyTimeline t = keyed(contact_text, wpm);
    const DecodedSignal d = decode_edges(t.edges, MorseTable::international());
    EXPECT_EQ(d.text, "CQ DE DL1ABC = 5NN 599 TU 73 <SK>");
    EXPECT_NEAR(d.wpm, wpm, 0.01 * wpm);
    ASSERT_EQ(d.characters.size(), t.characters.size());
    for (std::size_t i = 0; i < t.characters.size(); ++i) {
      EXPECT_EQ(d.characters[i], (DecodedCharacter{t.characters[i].symbol, t.characters[i].start,
                                                   t.characters[i].end}));
    }
  }
}

TEST(DecodeEdgesTest, WordsSeparateWithTheProgramsSpacing) {
  // The program's sender: 3 + e units between characters, 9 + 4e between
  // words, for an extra space e.
  for (const int extra : {0, 1, 3, 9}) {
    SCOPED_TRACE(extra);
    Keying keying;
    keying.wpm = 18;
    keying.character_gap_units = 3 + extra;
    keying.word_gap_units = 9 + 4 * extra;
    const KeyTimeline t = key_text("VVV DE DL1ABC TEST", keying);
    const DecodedSignal d = decode_edges(t.edges, MorseTable::program_signs());
    EXPECT_EQ(d.text, "VVV DE DL1ABC TEST");
    EXPECT_NEAR(d.wpm, 18, 0.2);
  }
}

TEST(DecodeEdgesTest, UnknownCodesAndStrayEdges) {
  // Eight dots have no character; a leading key-up and a trailing key-down
  // are ignored.
  KeyTimeline t = keyed("EE", 20);
  t.edges.insert(t.edges.begin(), {0, false});
  const KeyTimeline dots = keyed("HH", 20);
  std::vector<KeyEdge> edges = dots.edges;
  // Join the two H into one character of eight dots.
  const Nanoseconds shift = edges[8].time - edges[7].time - std::llround(unit_ns(20));
  for (std::size_t i = 8; i < edges.size(); ++i) edges[i].time -= shift;
  // No key-up follows this edge, so the mark has no length and must not add a character.
  edges.push_back({edges.back().time + 500 * ms, true});
  const DecodedSignal d = decode_edges(edges, MorseTable::international());
  EXPECT_EQ(d.text, "#");
  EXPECT_EQ(decode_edges(t.edges, MorseTable::international()).text, "EE");
  EXPECT_EQ(decode_edges({}, MorseTable::international()).text, "");
}

// The character error rate of a person's keying, over many seeds.
double error_rate(const Keying& keying, std::string_view text, int seeds) {
  double errors = 0;
  double symbols = 0;
  for (int seed = 1; seed <= seeds; ++seed) {
    Keying k = keying;
    k.seed = static_cast<std::uint64_t>(seed);
    const KeyTimeline t = key_text(text, k);
    const DecodedSignal d = decode_edges(t.edges, MorseTable::international());
    errors += static_cast<double>(character_errors(t.text(), d.text, MorseTable::international()));
    // Word gaps count as symbols here, as they do in character_errors, so both sides of the
    // quotient use the same measure.
    symbols += static_cast<double>(text_symbols(text, MorseTable::international()).size());
  }
  return errors / symbols;
}

const char* const pangram = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789 / ?";

TEST(DecodeEdgesTest, FollowsAPersonsKeying) {
  Keying keying;
  keying.wpm = 22;
  keying.element_jitter = 0.10;
  keying.gap_jitter = 0.10;
  // The pangram has 47 characters and 11 word gaps, so ten seeds give 580 symbols and the limit
  // allows two errors in all.
  EXPECT_LE(error_rate(keying, pangram, 10), 0.005);
  keying.element_jitter = 0.05;
  keying.gap_jitter = 0.05;
  // The speed falls evenly from 22 wpm at the first character to 11 wpm at the last.
  keying.drift = -0.5;
  EXPECT_EQ(error_rate(keying, pangram, 5), 0);
}

TEST(DecodeEdgesTest, RightAgainSoonAfterASpeedStep) {
  for (const double factor : {1.5, 2.0, 3.0, 0.5}) {
    SCOPED_TRACE(factor);
    Keying keying;
    // Steps count characters without the spaces, so number 16 is the J of JUMPS; the word gap
    // before it still has the old speed.
    keying.steps = {{16, factor}};
    const KeyTimeline t = key_text(pangram, keying);
    const DecodedSignal d = decode_edges(t.edges, MorseTable::international());
    // Each character but the two from the step on is decoded, alone.
    std::size_t j = 0;
    // Characters are matched by start time, not by index: if the two around the step are merged or
    // split, the decoded list has another length and every later index would be off.
    for (std::size_t i = 0; i < t.characters.size(); ++i) {
      if (i == 16 || i == 17) continue;
      while (j < d.characters.size() && d.characters[j].start < t.characters[i].start) ++j;
      ASSERT_LT(j, d.characters.size());
      EXPECT_EQ(d.characters[j], (DecodedCharacter{t.characters[i].symbol, t.characters[i].start,
                                                   t.characters[i].end}))
          << "character " << i;
    }
  }
}

TEST(DecodeSoundTest, SynthesizedToneAtEverySpeed) {
  for (const double wpm : {5.0, 8.0, 13.0, 20.0, 30.0, 40.0, 50.0}) {
    SCOPED_TRACE(wpm);
    // At 5 wpm a unit lasts 240 ms; the short text is 63 units, about 15 s of sound.
    const KeyTimeline t = keyed(wpm < 10 ? "VE3 CQ" : contact_text, wpm);
    const Sound sound = synthesize(ToneSignal{t.edges, 700, 0.5, 4 * ms}, Synthesis{8000});
    const std::vector<DecodedSignal> signals = decode_sound(sound);
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_NEAR(signals[0].frequency_hz, 700, 1);
    EXPECT_NEAR(signals[0].level, 0.5, 0.01);
    EXPECT_EQ(signals[0].text, t.text());
    EXPECT_NEAR(signals[0].wpm, wpm, 0.01 * wpm);
    // Samples at 8000 Hz are 0.125 ms apart, so 0.2 ms leaves less than two samples of error.
    expect_edges_kept(signals[0], t, ms / 5);
  }
}

TEST(DecodeSoundTest, TwoStationsAtOnce) {
  // Two calls over each other, 150 Hz apart, at other speeds and levels,
  // and a third tone 300 Hz further up.
  const KeyTimeline low = keyed("DL1ABC DL1ABC", 24, 100 * ms);
  const KeyTimeline high = keyed("W1AW W1AW", 31, 400 * ms);
  const KeyTimeline far = keyed("TEST", 16, 0);
  const std::vector<ToneSignal> tones = {{high.edges, 750, 0.16, 4 * ms},
                                         {low.edges, 600, 0.5, 4 * ms},
                                         {far.edges, 1050, 0.3, 4 * ms}};
  const Sound sound = synthesize(tones, Synthesis{16000});
  const std::vector<TonePeak> peaks = find_tones(sound);
  ASSERT_EQ(peaks.size(), 3u);
  EXPECT_NEAR(peaks[0].frequency_hz, 600, 1);  // the strongest first
  // Levels of peaks are relative to the strongest, which is therefore exactly 0 dB.
  EXPECT_EQ(peaks[0].level_db, 0);

  const std::vector<DecodedSignal> signals = decode_sound(sound);
  // Here the signals come in order of rising frequency, not of strength as in find_tones: the 750
  // Hz tone at 0.16 stands before the 1050 Hz one at 0.3.
  ASSERT_EQ(signals.size(), 3u);
  EXPECT_NEAR(signals[0].frequency_hz, 600, 1);
  EXPECT_EQ(signals[0].text, "DL1ABC DL1ABC");
  EXPECT_NEAR(signals[1].frequency_hz, 750, 1);
  EXPECT_EQ(signals[1].text, "W1AW W1AW");
  EXPECT_NEAR(signals[1].wpm, 31, 0.5);
  EXPECT_NEAR(signals[1].level, 0.16, 0.01);
  EXPECT_EQ(signals[2].text, "TEST");
  expect_edges_kept(signals[1], high, 3 * ms);
}

TEST(DecodeSoundTest, ThroughWhiteNoise) {
  // Noise of as much power as the tone (some 14 dB signal to noise in
  // 500 Hz at 48 kHz).
  const KeyTimeline t = keyed(contact_text, 25);
  Synthesis synthesis;
  // A sine of amplitude 0.5 has an RMS of 0.5 / √2, about 0.354, which this matches while the key
  // is down.
  synthesis.noise_rms = 0.35;
  const Sound sound = synthesize(ToneSignal{t.edges, 800, 0.5, 4 * ms}, synthesis);
  const std::vector<DecodedSignal> signals = decode_sound(sound);
  ASSERT_EQ(signals.size(), 1u);
  EXPECT_NEAR(signals[0].frequency_hz, 800, 1);
  EXPECT_EQ(signals[0].text, t.text());
  // This also demands the same number of edges, so a noise spike that adds or splits a mark fails
  // the test.
  expect_edges_kept(signals[0], t, 2 * ms);

  // Noise alone, or silence, holds no tone.
  EXPECT_TRUE(decode_sound(synthesize(ToneSignal{}, synthesis)).empty());
  EXPECT_TRUE(find_tones(Sound{48000, std::vector<float>(48000, 0.0f)}).empty());
  EXPECT_TRUE(find_tones(Sound{48000, {}}).empty());
  // decode_tone is given its frequency and does no search, so empty sound needs its own check.
  EXPECT_TRUE(decode_tone(Sound{48000, {}}, 700).edges.empty());
}

class WavFileTest : public testing::Test {
 protected:
  WavFileTest() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "beeplo-testkit-XXXXXX").string();
    // mkdtemp writes the unique name over the six X in place, hence the mutable string. If it
    // fails, the throw leaves the object unconstructed, so the destructor's remove_all does not
    // run.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    folder_ = pattern;
  }
  ~WavFileTest() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(WavFileTest, TheProgramsSidetoneReadBack) {
  // As the program renders it: 1193182 / 1331 Hz, half scale, 4 ms edges,
  // 48 kHz, 16-bit PCM; sent with the program's 9-unit word gaps.
  Keying keying;
  keying.wpm = 26;
  keying.start = 80 * ms;
  keying.word_gap_units = 9;
  keying.table = &MorseTable::program_signs();
  const KeyTimeline t = key_text("CQ CQ DE DL1ABC K @", keying);
  const double sidetone_hz = 1193182.0 / 1331;
  const std::filesystem::path path = folder_ / "sidetone.wav";
  write_wav(path, synthesize(ToneSignal{t.edges, sidetone_hz, 0.5, 4 * ms}));

  const Sound sound = read_wav(path);
  EXPECT_EQ(sound.sample_rate, 48000);
  DecoderOptions options;
  // The decoder needs the table used for keying: the international one reads ...-.- as <SK>, not
  // @.
  options.table = &MorseTable::program_signs();
  const std::vector<DecodedSignal> signals = decode_sound(sound, options);
  ASSERT_EQ(signals.size(), 1u);
  EXPECT_NEAR(signals[0].frequency_hz, sidetone_hz, 0.5);
  EXPECT_EQ(signals[0].text, "CQ CQ DE DL1ABC K @");
  EXPECT_NEAR(signals[0].wpm, 26, 0.1);
  expect_edges_kept(signals[0], t, ms / 10);
}

TEST_F(WavFileTest, StereoIsMixedDownAndFaultsAreReported) {
  const std::filesystem::path path = folder_ / "stereo.wav";
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  // Two interleaved frames, left then right. Their averages, (0.5 - 0.25) / 2 = 0.125 and (1 + 0)
  // / 2 = 0.5, are exact in binary, so the samples can be compared for equality.
  const float frames[] = {0.5f, -0.25f, 1.0f, 0.0f};
  ASSERT_EQ(sf_writef_float(file, frames, 2), 2);
  // Closing completes the file, so it has to come before read_wav opens the same path.
  sf_close(file);
  const Sound sound = read_wav(path);
  EXPECT_EQ(sound.sample_rate, 8000);
  EXPECT_EQ(sound.samples, (std::vector<float>{0.125f, 0.5f}));

  EXPECT_THROW(read_wav(folder_ / "missing.wav"), std::runtime_error);
  // A folder exists as a path but cannot be read as sound, a different failure from the missing
  // file above.
  EXPECT_THROW(read_wav(folder_), std::runtime_error);
  EXPECT_THROW(write_wav(folder_ / "no" / "such.wav", sound), std::runtime_error);
  // Out of range samples are clipped, not wrapped.
  write_wav(folder_ / "loud.wav", Sound{8000, {2.0f, -3.0f}});
  const Sound loud = read_wav(folder_ / "loud.wav");
  ASSERT_EQ(loud.samples.size(), 2u);
  // 16-bit full scale may read back as 32767 / 32768, about 0.00003 short of 1, which the
  // tolerance covers.
  EXPECT_NEAR(loud.samples[0], 1.0f, 1e-4);
  EXPECT_NEAR(loud.samples[1], -1.0f, 1e-4);
}

}  // namespace
}  // namespace beeplo::testkit
