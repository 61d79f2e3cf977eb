/*
 * Turns a sequence of tone-on and tone-off spans into a mono sound file, one block of samples at a
 * time. The file name's extension picks a format, which libsndfile must confirm before anything is
 * created. Spans pulled from the source become on and off events at running times, the sidetone
 * track renders those events into samples, and each block is written before the next is computed.
 * Any failure after creation ends the loop with a message, and the file is closed before it may be
 * removed.
 */
#include "platform/linux/keying_render.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/linux/sidetone.h"
#include "platform/linux/sidetone_output.h"

namespace beeplo::platform {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A dot before the last slash belongs to a directory, so "a.b/tone" has no extension, while
// "x.tar.FLAC" gives "flac".
std::string extension_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(), ascii_lower);
  return extension;
}

// The answer depends on the installed libsndfile, checked with the same rate and channel count the
// renderer uses.
bool format_writable(int format) {
  SF_INFO info{};
  info.samplerate = sidetone_sample_rate;
  info.channels = 1;
  info.format = format;
  return sf_format_check(&info) != 0;
}

}  // namespace

int sound_file_format_of(const std::string& path, std::string& error) {
  const std::string extension = extension_of(path);
  const bool mp3 = format_writable(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
  int format = 0;
  if (extension == "wav") {
    format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  } else if (extension == "flac") {
    format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  } else if (extension == "ogg" || extension == "oga") {
    format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  } else if (extension == "mp3" && mp3) {
    format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  }
  // MP3 without library support leaves the format 0, so it gets the same message as an unknown
  // extension.
  if (format == 0 || !format_writable(format)) {
    error = path + ": the file's name must end in .wav, .flac, .ogg" +
            std::string(mp3 ? ", .oga or .mp3" : " or .oga (this libsndfile writes no MP3)") +
            ", which chooses its format";
    return 0;
  }
  return format;
}

bool keying_render(const std::string& path, const SoundChoice& sound, const KeyingSource& source,
                   const RenderProgress& progress, std::string& error) {
  const int format = sound_file_format_of(path, error);
  if (format == 0) return false;
  bool created = false;
  SNDFILE* file = sound_file_create(path, format, created, error);
  if (file == nullptr) return false;
  if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG) {
    double quality = 0.4;  // Vorbis quality 0.4 of 0 to 1: small, and clean for a sine
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
  }

  const double rate = sidetone_sample_rate;
  SidetoneTrack track(rate, sound_shape_of(sound));
  // A WAV file's sizes are 32 bits: its 16-bit samples end short of 4 GiB.
  const bool wav = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV;
  // The 1024 bytes kept back leave room for the headers. At 2 bytes a sample and 48 kHz the rest
  // lasts about 44,739 s, or 12 h 25 min.
  constexpr std::int64_t wav_data_most = 0xFFFFFFFFLL - 1024;
  std::vector<KeyedSpan> spans;
  std::vector<ToneEvent> events;
  std::size_t next_event = 0;
  Nanoseconds loaded_to = 0;  // the keying's time so far
  bool more = true;
  // An off span only moves the time on; a span of zero or negative length adds no event and no
  // time.
  const auto load = [&] {
    spans.clear();
    more = source(spans);
    for (const KeyedSpan& span : spans) {
      if (span.on && span.length > 0) {
        events.push_back({loaded_to, ToneEventKind::on, 0});
        events.push_back({loaded_to + span.length, ToneEventKind::off, 0});
      }
      loaded_to += std::max<Nanoseconds>(span.length, 0);
    }
  };
  std::vector<float> block(8192);
  std::int64_t first = 0;
  std::string problem;
  Nanoseconds told = 0;
  for (;;) {
    const auto block_end = first + static_cast<std::int64_t>(block.size());
    // Every event of the block is known before it is rendered.
    while (more && sample_at(loaded_to, rate) < block_end) load();
    // What was rendered is not needed again.
    if (next_event > 4096) {
      // Dropping used events in bulk bounds the memory without shifting the vector for every
      // block; the index must restart with it.
      events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(next_event));
      next_event = 0;
    }
    // While the source has more, this lies beyond the block, so the block is full; afterwards it
    // cuts the last one to the final fade.
    const std::int64_t end = sample_at(loaded_to, rate) + track.renderer().edge_samples();
    const auto count = std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), end - first);
    if (!more && count <= 0) break;
    const std::span<float> out(block.data(),
                               static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    track.render(
        out, first,
        [&]() -> std::optional<ToneEvent> {
          if (next_event == events.size()) return std::nullopt;
          return events[next_event++];
        },
        [&](const ToneEvent& e) { return sample_at(e.time, rate); });
    // Checked before writing, so the data never passes the limit.
    if (wav && (first + static_cast<std::int64_t>(out.size())) * 2 > wav_data_most) {
      problem =
          "a WAV file holds at most 12 hours and 25 minutes of sound; give the output "
          "another format (.flac, .ogg, .mp3)";
      break;
    }
    // Cleared so that an old error is not reported as the cause of a short write.
    errno = 0;
    if (sf_writef_float(file, out.data(), static_cast<sf_count_t>(out.size())) !=
        static_cast<sf_count_t>(out.size())) {
      problem = errno != 0 ? std::strerror(errno) : sf_strerror(file);
      break;
    }
    first += static_cast<std::int64_t>(out.size());
    const auto written = static_cast<Nanoseconds>(static_cast<double>(first) * 1e9 / rate);
    // Progress is told once a further minute of sound is complete: first after 352 blocks, at
    // about 60.07 s.
    if (progress && written - told >= 60'000'000'000) {
      progress(written);
      told = written;
    }
    if (!more && first >= end) break;
  }
  // Closing can still fail as the file is completed, but an earlier problem is the one reported.
  if (sf_close(file) != 0 && problem.empty()) problem = "it could not be closed";
  if (!problem.empty()) {
    error = "cannot write " + path + ": " + problem;
    if (created) created_file_remove(path);
    return false;
  }
  if (progress) progress(static_cast<Nanoseconds>(static_cast<double>(first) * 1e9 / rate));
  return true;
}

}  // namespace beeplo::platform
