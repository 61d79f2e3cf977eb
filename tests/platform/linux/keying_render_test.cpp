/*
 * Renders a known piece of Morse keying to sound files and reads them back, to see that the text,
 * edge times, pitch, level and length survive. paris_spans makes the keying as on and off spans;
 * source_of feeds it to keying_render in small pieces, and ideal_edges turns the same spans into
 * the edge times that the decoded sound is compared with. The last test covers paths that cannot
 * be written.
 */
#include "platform/linux/keying_render.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/linux/sidetone.h"
#include "support/program_test.h"
#include "testkit/morse_decoder.h"
#include "testkit/sound.h"
#include "testkit/tone_edges.h"

namespace beeplo::platform {
namespace {

using beeplo::testing::ms;
using beeplo::testing::TempDir;

// "PARIS" at 20 wpm (60 ms units) with the sender's gaps, after a silence.
std::vector<KeyedSpan> paris_spans() {
  const Nanoseconds u = ms(60);
  std::vector<KeyedSpan> spans = {{false, ms(200)}};
  const char* codes[] = {".--.", ".-", ".-.", "..", "..."};
  for (int word = 0; word < 2; ++word) {
    for (const char* code : codes) {
      for (const char* e = code; *e != '\0'; ++e) {
        spans.push_back({true, (*e == '-' ? 3 : 1) * u});
        spans.push_back({false, u});
      }
      // Gaps are lengthened in place, so on and off spans keep alternating. The one unit after an
      // element becomes 3 at the end of a letter and 9, or 540 ms, at the end of a word.
      spans.back().length += 2 * u;
    }
    spans.back().length += 6 * u;
  }
  return spans;
}

// The source hands the spans over a few at a time, as a text read in pieces.
KeyingSource source_of(const std::vector<KeyedSpan>& spans) {
  // The lambda owns a copy of the spans and its place in them, so one source can be read through
  // once. The result tells whether more is left: of the 57 spans from paris_spans, the 19th call
  // delivers the last three and returns false, so spans that arrive with false still count.
  return [spans, at = std::size_t{0}](std::vector<KeyedSpan>& more) mutable {
    for (int i = 0; i < 3 && at < spans.size(); ++i) more.push_back(spans[at++]);
    return at < spans.size();
  };
}

std::vector<testkit::KeyEdge> ideal_edges(const std::vector<KeyedSpan>& spans) {
  std::vector<testkit::KeyEdge> edges;
  Nanoseconds at = 0;
  for (const KeyedSpan& span : spans) {
    if (span.on) {
      edges.push_back({at, true});
      edges.push_back({at + span.length, false});
    }
    // Silence makes no edge but moves the time on: the opening span puts the first edge at 200 ms.
    at += span.length;
  }
  return edges;
}

// Each format the installed libsndfile writes holds the keying: decoded,
// the text; its edges those of the ideal element train (half an edge
// late, where the raised cosine passes half its level), within what the
// format keeps of them; the pitch and the volume chosen.
TEST(KeyingRender, EachFormatHoldsTheElementTrainAtItsPitchAndVolume) {
  struct Case {
    const char* name;
    int format;
    Nanoseconds edge_tolerance;  // lossy formats move an edge a little
  };
  // Tolerances are in nanoseconds, so 50 µs or 500 µs. The upper-case ending shows that case does
  // not matter when the format is chosen from the name.
  std::vector<Case> cases = {
      {"paris.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 50'000},
      {"paris.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 50'000},
      {"paris.OGG", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 500'000},
  };
  std::string error;
  // A result of 0 means that the format cannot be written, so the MP3 case joins only where the
  // library supports it.
  if (sound_file_format_of("x.mp3", error) != 0) {
    cases.push_back({"paris.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 500'000});
  } else {
    std::cout << "this libsndfile writes no MP3: " << error << "\n";
  }
  const std::vector<KeyedSpan> spans = paris_spans();
  const auto ideal = ideal_edges(spans);
  for (const Case& c : cases) {
    for (const SoundChoice& sound : {SoundChoice{}, SoundChoice{650, 40}}) {
      SCOPED_TRACE(::testing::Message() << c.name << " at " << sound.pitch_hz.value_or(0) << " Hz, "
                                        << sound.volume_percent << " %");
      TempDir dir;
      const auto path = dir.path() / c.name;
      std::vector<Nanoseconds> told;
      ASSERT_TRUE(keying_render(
          path.string(), sound, source_of(spans), [&](Nanoseconds t) { told.push_back(t); }, error))
          << error;
      const auto stored = testkit::sound_file_read(path);
      ASSERT_TRUE(stored);
      EXPECT_EQ(stored->format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK), c.format);
      EXPECT_EQ(stored->sample_rate, 48000);
      EXPECT_EQ(stored->channels, 1);
      const testkit::Sound sound_read = testkit::read_wav(path);
      const double pitch = sound.pitch_hz ? *sound.pitch_hz : tone_frequency_hz(1331);
      const auto tones = testkit::find_tones(sound_read);
      ASSERT_FALSE(tones.empty());
      EXPECT_NEAR(tones.front().frequency_hz, pitch, 2);
      const testkit::DecodedSignal decoded = testkit::decode_tone(sound_read, pitch);
      EXPECT_EQ(decoded.text, "PARIS PARIS");
      // Full volume is a level of 0.5, so 40 % is expected at 0.2.
      EXPECT_NEAR(decoded.level, 0.5 * sound.volume_percent / 100, 0.02);
      ASSERT_EQ(decoded.edges.size(), ideal.size());
      // Lossy coders add a constant delay of their own; it is taken out.
      const Nanoseconds half_edge = static_cast<Nanoseconds>(sidetone_edge_seconds / 2 * 1e9);
      // Taken from the first edge alone: edge 0 then matches by construction, and the others are
      // judged by their distance from it.
      const Nanoseconds delay = decoded.edges.front().time - ideal.front().time - half_edge;
      EXPECT_LE(std::abs(delay), 2 * c.edge_tolerance) << "the coder's delay";
      for (std::size_t i = 0; i < ideal.size(); ++i) {
        EXPECT_EQ(decoded.edges[i].down, ideal[i].down) << i;
        EXPECT_NEAR(static_cast<double>(decoded.edges[i].time - delay - half_edge),
                    static_cast<double>(ideal[i].time), static_cast<double>(c.edge_tolerance))
            << "edge " << i;
      }
      // The sound ends once the last edge has faded.
      const Nanoseconds end = ideal.back().time + 6 * ms(60) + ms(60) * 3 + ms(4);
      // The factor is samples per nanosecond at 48000 Hz. The spans last 6440 ms; with the 4 ms
      // added above that makes 309312 samples. WAV must match within one sample, the other formats
      // within 4800, or 100 ms.
      EXPECT_NEAR(static_cast<double>(sound_read.samples.size()), static_cast<double>(end) * 48e-6,
                  c.format == (SF_FORMAT_WAV | SF_FORMAT_PCM_16) ? 1 : 4800);
      ASSERT_FALSE(told.empty());
      EXPECT_NEAR(static_cast<double>(told.back()), static_cast<double>(end), 1e5);
    }
  }
}

TEST(KeyingRender, AFileThatCannotBeWrittenIsRefusedAndNoneIsLeft) {
  TempDir dir;
  std::string error;
  struct Case {
    std::filesystem::path path;
    std::string message;
  };
  // This name has an accepted ending, so the refusal must come from the attempt to write, and the
  // folder must still be there afterwards.
  std::filesystem::create_directory(dir.path() / "folder.wav");
  const Case cases[] = {
      {dir.path() / "text.txt", "text.txt: the file's name must end in .wav, .flac, .ogg"},
      {dir.path() / "missing" / "out.wav", "cannot write " + (dir.path() / "missing").string()},
      {dir.path() / "folder.wav", "cannot write " + (dir.path() / "folder.wav").string()},
      {"/dev/full", "/dev/full: the file's name must end in"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(keying_render(c.path.string(), {}, source_of(paris_spans()), {}, error)) << c.path;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "folder.wav")) << "left as it was";
}

}  // namespace
}  // namespace beeplo::platform
