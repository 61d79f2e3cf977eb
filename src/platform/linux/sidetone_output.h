// Where the sidetone goes: the system's default sound output, a WAV file, or
// nowhere; the signals scheduled ahead and the band noise go with it, mixed
// into the same sound.
//
// `post` is called on the program's timed paths: it hands the event over
// through a lock-free queue and returns at once, never waiting, allocating or
// calling the system.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyed_signal.h"
#include "platform/linux/device_options.h"
#include "platform/linux/sidetone.h"

// libsndfile's handle of an open sound file (sndfile.h).
struct sf_private_tag;
using SNDFILE = sf_private_tag;

namespace beeplo::platform {

// What became of the sound output, reported once it is known.
struct SidetoneStatus {
  enum class Kind : std::uint8_t { playing, unavailable, none, wav };
  Kind kind = Kind::none;
  // While playing: from a tone event to its sound, constant.
  Nanoseconds latency = 0;
};

class SidetoneSink {
 public:
  virtual ~SidetoneSink();
  // Starts the output; the system's sound output starts in the background.
  virtual void start() {}
  virtual void post(const ToneEvent& event) = 0;
  // Signals scheduled ahead and band noise (signal_mixer.h), mixed into the
  // same sound; from the program's thread only, not on timed paths.
  virtual void signal_schedule(const KeyedSignal&) {}
  virtual void signals_silence(Nanoseconds) {}
  virtual void band_noise_set(Nanoseconds, std::optional<double>) {}
  // At the program's end, at a time on the machine's clock: the WAV file is
  // rendered up to then and written; the sound output is closed. False, with
  // a message, when the file could not be written. Later calls do nothing.
  virtual bool finish(Nanoseconds end_time, std::string& error) = 0;
  // Instead of finish, when the program's start was refused: nothing is
  // written, and a WAV file that the start created is removed again.
  virtual void discard() {
    std::string ignored;
    finish(0, ignored);
  }
  // After finish: how many tone events reached a playing output too late
  // to be placed at their sample.
  virtual std::uint64_t late_events() const { return 0; }
};

// Receives the status, from whichever thread learns it; never after the
// sink has finished.
using SidetoneReport = std::function<void(const SidetoneStatus&)>;

// How the sound is rendered for the pitch and volume chosen.
SoundShape sound_shape_of(const SoundChoice& sound);

// Creates a sound file at the sidetone's rate, mono, in a libsndfile
// format (its header is written at once); nothing, with a message that
// names it, when it cannot be, and then no file is left that was not
// there. `created`: the file was not there before.
SNDFILE* sound_file_create(const std::string& path, int format, bool& created, std::string& error);
// Removes a regular file that the program made, once it is known to be of
// no use.
void created_file_remove(const std::string& path);

// A sound output device as PortAudio names it.
struct SoundDevice {
  int index = 0;  // PortAudio's number of it
  std::string name;
  std::string host;  // the sound system (ALSA, JACK, OSS)
  bool is_default = false;
  bool operator==(const SoundDevice&) const = default;
};

// The output devices the sound system has; false, with a message, when it
// cannot be started.
bool sound_devices_find(std::vector<SoundDevice>& devices, std::string& error);
// What --list-devices shows: each device with its number, the default
// marked.
std::string sound_devices_text(const std::vector<SoundDevice>& devices);
// The device a name of --audio device:NAME means: the one of that number,
// of that name, else the only one whose name holds it (case ignored);
// nothing, with a message, when there is none or more than one.
std::optional<SoundDevice> sound_device_choose(const std::vector<SoundDevice>& devices,
                                               std::string_view name, std::string& error);

// Opens the sink that the option names. The default output is started by
// `start` in the background (it can take a while) and plays nothing until
// it runs; if there is no sound device, or it fails, the sink stays silent. It reads
// the monotonic clock (CLOCK_MONOTONIC) itself: `clock_origin` is the time
// on it at which the machine's clock reads 0. A WAV file that cannot be
// created, or a named device that is not there, gives nullptr and a
// message. The sound is rendered at the pitch and volume of `sound`.
std::unique_ptr<SidetoneSink> sidetone_sink_open(const AudioChoice& choice,
                                                 const SoundChoice& sound, Nanoseconds clock_origin,
                                                 SidetoneReport report, std::string& error);

}  // namespace beeplo::platform
