// Keying rendered into a sound file as fast as it can be computed: the
// sidetone's sine at its pitch and volume with its raised-cosine edges,
// each edge at the sample of its time, without any wait. For audio files
// of practice text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/linux/device_options.h"
#include "platform/machine.h"

namespace beeplo::platform {

// The tone on or off for a length of time.
struct KeyedSpan {
  bool on = false;
  Nanoseconds length = 0;
};

// Appends more of the keying to `more`; false once there is no more.
using KeyingSource = std::function<bool(std::vector<KeyedSpan>& more)>;
// Told now and then how much sound has been written.
using RenderProgress = std::function<void(Nanoseconds written)>;

// The libsndfile format for a file name's extension (case ignored): .wav
// (16-bit PCM), .flac (16-bit), .ogg or .oga (Vorbis), .mp3 (MPEG layer
// III, where the installed libsndfile writes it); 0, with a message, for
// any other.
int sound_file_format_of(const std::string& path, std::string& error);

// Writes the keying into the file at `path` at 48 kHz, mono, from time 0
// to the end of its last span and the fade of the last edge. False, with a
// message that names the file, when it cannot be written; a file that did
// not exist before is then removed again.
bool keying_render(const std::string& path, const SoundChoice& sound, const KeyingSource& source,
                   const RenderProgress& progress, std::string& error);

}  // namespace beeplo::platform
