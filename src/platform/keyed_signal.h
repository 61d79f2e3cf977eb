// Signals scheduled ahead: the other stations that the interactive trainers
// let the operator hear beside the sidetone.
//
// The program hands the machine a keyed signal before it is due: its key-down
// stretches, its pitch, its level and the path it comes over (fading,
// flutter), and when its first stretch begins on the machine's clock. The
// machine mixes every signal into the stream of the sidetone with the
// sidetone's raised-cosine edges, each stretch starting and ending at its
// sample, and adds band noise at the level the program sets. Nothing here
// knows Morse: the program turns a text into stretches with its own timing.
#pragma once

#include <cstdint>
#include <vector>

namespace beeplo::platform {

// Time on the machine's monotonic clock, in nanoseconds (as in machine.h).
using Nanoseconds = std::int64_t;

// One stretch of key-down, from `down` to `up` after the signal's start.
struct SignalMark {
  Nanoseconds down = 0;
  Nanoseconds up = 0;
  bool operator==(const SignalMark&) const = default;
};

// Slow fading (QSB): the level swings down by depth_db and back once a
// period, starting at `phase` (0 to 1 of a period; 0 is the full level).
struct SignalFading {
  double depth_db = 0;  // 0: no fading
  Nanoseconds period = 0;
  double phase = 0;
  bool operator==(const SignalFading&) const = default;
};

struct KeyedSignal {
  // When its first stretch begins, on the machine's clock.
  Nanoseconds start = 0;
  // In order, each after the one before; a stretch of no length keys
  // nothing.
  std::vector<SignalMark> marks;
  double frequency_hz = 0;
  // Against the sidetone's level: 0 is as loud, -20 a tenth of its
  // amplitude.
  double level_db = 0;
  SignalFading fading;
  // The rate of flutter (the quick fading of a path near the poles), in Hz;
  // 0: none.
  double flutter_hz = 0;

  // When its last stretch ends on the machine's clock (its start when it
  // has none).
  Nanoseconds end() const { return start + (marks.empty() ? 0 : marks.back().up); }
  bool operator==(const KeyedSignal&) const = default;
};

// Whether the machine's sound reaches the operator.
enum class SoundOutput : std::uint8_t {
  starting,     // the sound device is being opened
  playing,      // on the sound device
  file,         // into a sound file
  none,         // the operator asked for no sound
  unavailable,  // there is no sound device, or it failed
};

// The sound is heard (or will be): playing, starting, or a file.
constexpr bool sound_heard(SoundOutput output) {
  return output != SoundOutput::none && output != SoundOutput::unavailable;
}

}  // namespace beeplo::platform
