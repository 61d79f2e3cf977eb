#include "platform/linux/sidetone_output.h"

#include <dlfcn.h>
#include <portaudio.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/event_queue.h"
#include "platform/linux/signal_mixer.h"

namespace beeplo::platform {

namespace {

using ToneQueue = EventQueue<ToneEvent, 4096>;

// Keeps the sound libraries' messages off the terminal, where they would
// wreck the screen: ALSA and JACK print their complaints on standard error
// when the sound system is started without a card or server. Both take a
// handler of their own; they are found among the libraries PortAudio has
// loaded, so the program does not link them itself.
extern "C" {
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using JackMessageHandler = void (*)(const char*);
void alsa_message_drop(const char*, int, const char*, int, const char*, ...) {}
void jack_message_drop(const char*) {}
}

void sound_library_messages_quiet() {
  if (void* set = ::dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler")) {
    reinterpret_cast<int (*)(AlsaErrorHandler)>(set)(alsa_message_drop);
  }
  for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
    if (void* set = ::dlsym(RTLD_DEFAULT, name)) {
      reinterpret_cast<void (*)(JackMessageHandler)>(set)(jack_message_drop);
    }
  }
}

void report_to(const SidetoneReport& report, SidetoneStatus status) {
  if (report) report(status);
}

class NoSink final : public SidetoneSink {
 public:
  void post(const ToneEvent&) override {}
  bool finish(Nanoseconds, std::string&) override { return true; }
};

// The mixer has something to add: the mix is kept inside the sample range.
void limit(std::span<float> out) {
  for (float& sample : out) sample = mix_limit(sample);
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool holds_ignoring_case(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [](char a, char b) { return ascii_lower(a) == ascii_lower(b); }) != text.end();
}

// Renders the sidetone's events and the signals into an open sound file,
// block by block from sample 0, as far as it is told; the events and
// commands must have come in by then. Used by one thread at a time.
class WavRenderer {
 public:
  static constexpr double rate = sidetone_sample_rate;

  WavRenderer(SNDFILE* file, SoundShape shape)
      : file_(file), track_(rate, shape), mixer_(rate, shape), block_(4096) {}

  void event(const ToneEvent& event) {
    events_.push_back(event);
    end_ = std::max(end_, sample_at(event.time, rate) + track_.renderer().edge_samples());
    last_time_ = std::max(last_time_, event.time);
  }
  void command(const SignalCommand& command) {
    commands_.push_back(command);
    if (command.signal != nullptr) {
      end_ = std::max(
          end_, sample_at(command.signal->signal.end(), rate) + track_.renderer().edge_samples());
    }
  }

  // Renders up to the sample of `until`; false once a write failed (the
  // file is then left as it is).
  bool render_to(std::int64_t until) {
    if (!error_.empty()) return false;
    const auto next_event = [&]() -> std::optional<ToneEvent> {
      if (next_event_ == events_.size()) return std::nullopt;
      return events_[next_event_++];
    };
    const auto next_command = [&]() -> std::optional<SignalCommand> {
      if (next_command_ == commands_.size()) return std::nullopt;
      return commands_[next_command_++];
    };
    const auto sample_of = [&](const ToneEvent& e) { return sample_at(e.time, rate); };
    const auto sample_of_time = [&](Nanoseconds t) { return sample_at(t, rate); };
    while (first_ < until) {
      const auto count =
          std::min<std::int64_t>(static_cast<std::int64_t>(block_.size()), until - first_);
      const std::span<float> out(block_.data(), static_cast<std::size_t>(count));
      track_.render(out, first_, next_event, sample_of);
      const bool mixing = !mixer_.silent();
      mixer_.render_add(out, first_, next_command, sample_of_time);
      if (mixing || !mixer_.silent()) limit(out);
      errno = 0;
      if (sf_writef_float(file_, block_.data(), count) != count) {
        error_ = errno != 0 ? std::strerror(errno) : sf_strerror(file_);
        return false;
      }
      first_ += count;
    }
    // What is rendered is not needed again.
    events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(next_event_));
    next_event_ = 0;
    commands_.erase(commands_.begin(),
                    commands_.begin() + static_cast<std::ptrdiff_t>(next_command_));
    next_command_ = 0;
    return true;
  }

  // To the end time, or the end of the last edge or signal if later.
  bool render_end(Nanoseconds end_time) {
    return render_to(std::max(sample_at(end_time, rate), end_));
  }

  Nanoseconds last_time() const { return last_time_; }
  const std::string& error() const { return error_; }

 private:
  SNDFILE* file_;
  SidetoneTrack track_;
  SignalMixer mixer_;
  std::vector<float> block_;
  std::vector<ToneEvent> events_;
  std::vector<SignalCommand> commands_;
  std::size_t next_event_ = 0;
  std::size_t next_command_ = 0;
  std::int64_t first_ = 0;  // the next sample to render
  std::int64_t end_ = 0;    // where the last edge or signal has faded out
  Nanoseconds last_time_ = 0;
  std::string error_;
};

bool file_exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

SNDFILE* wav_create(const std::string& path, bool& created, std::string& error) {
  return sound_file_create(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, created, error);
}

// Writes the sound as the program runs: a background thread takes the
// events off the queue and renders the file up to a moment behind the
// clock (by then every event and signal of that time has come in), with
// the header kept up to date, so the file can be read while it grows;
// the rest is rendered at the end.
class WavSink final : public SidetoneSink {
 public:
  // How far behind the clock the file is rendered.
  static constexpr Nanoseconds behind = 300'000'000;

  WavSink(SNDFILE* file, std::string path, bool created, Nanoseconds clock_origin, SoundShape shape)
      : file_(file),
        path_(std::move(path)),
        created_(created),
        clock_origin_(clock_origin),
        renderer_(file, shape),
        collector_([this] { collect(); }) {}
  ~WavSink() override {
    std::string ignored;
    finish(-1, ignored);
  }

  void post(const ToneEvent& event) override {
    // Full only when the output has stopped taking events.
    if (queue_.push(event)) wake_.queued();
  }
  void signal_schedule(const KeyedSignal& signal) override { signals_.schedule(signal); }
  void signals_silence(Nanoseconds time) override { signals_.silence(time); }
  void band_noise_set(Nanoseconds time, std::optional<double> level_db) override {
    signals_.band_noise(time, level_db);
  }

  // An end time of -1: the time of the last event.
  bool finish(Nanoseconds end_time, std::string& error) override {
    if (file_ == nullptr) return true;
    wake_.stop();
    collector_.join();
    drain();
    bool ok = renderer_.render_end(end_time < 0 ? renderer_.last_time() : end_time);
    std::string problem = renderer_.error();
    if (sf_close(file_) != 0 && ok) {
      problem = "it could not be closed";
      ok = false;
    }
    file_ = nullptr;
    if (!ok) error = "cannot write the WAV file " + path_ + ": " + problem;
    return ok;
  }

  void discard() override {
    if (file_ == nullptr) return;
    wake_.stop();
    collector_.join();
    sf_close(file_);
    file_ = nullptr;
    if (created_) created_file_remove(path_);
  }

 private:
  Nanoseconds now() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
               .count() -
           clock_origin_;
  }
  void drain() {
    while (const auto event = queue_.pop()) renderer_.event(*event);
    while (const auto command = signals_.pop()) renderer_.command(*command);
  }
  void collect() {
    sf_command(file_, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    // The file is rendered `behind` the clock: a wake-up a period apart
    // still finds every event of the time it renders in the queue.
    static_assert(std::chrono::nanoseconds(WriterWake::period).count() < behind);
    while (wake_.wait()) {
      drain();
      renderer_.render_to(sample_at(now() - behind, WavRenderer::rate));
    }
  }

  SNDFILE* file_;
  const std::string path_;
  const bool created_;  // the file was not there before the start
  const Nanoseconds clock_origin_;
  ToneQueue queue_;
  SignalInbox signals_;
  // Touched by the collector thread, then by finish once it has ended.
  WavRenderer renderer_;
  // A few times a second, or once a quarter of the queue is taken.
  WriterWake wake_{1024};
  std::thread collector_;
};

// The system's default output through PortAudio, started on a thread of its
// own. The audio callback takes the events off the queue and renders each
// edge at its sample on the stream clock.
//
// A sound library can hang (JACK waits for ever on a lock that a killed
// process left behind), so nothing waits for the start for long: at the end
// of the run the output is given up if it is still starting after a second.
// Its state is shared with the starter thread and the callback, and reads
// the clock on its own, so the program may end while the starter hangs.
class PortAudioOutput {
 public:
  // An empty device name: the system's default output.
  PortAudioOutput(Nanoseconds clock_origin, SidetoneReport report, SoundShape shape,
                  std::string device_name)
      : clock_origin_(clock_origin),
        shape_(shape),
        device_name_(std::move(device_name)),
        report_(std::move(report)) {}

  // On the starter thread.
  void start() {
    {
      const std::lock_guard lock(start_mutex_);
      if (abandoned_.load()) return;
      starting_ = true;
    }
    sound_library_messages_quiet();
    const bool opened = open_stream();
    if (!opened) report({SidetoneStatus::Kind::unavailable, 0});
    bool given_up = false;
    {
      const std::lock_guard lock(start_mutex_);
      starting_ = false;
      given_up = abandoned_.load();
    }
    start_over_.notify_all();
    // Given up while starting: nobody else closes what was opened.
    if (given_up) close();
  }

  // At the end: closes the output, or gives it up while it is still
  // starting. No report is made after this.
  void finish(std::thread& starter) {
    bool started = false;
    {
      std::unique_lock lock(start_mutex_);
      started = start_over_.wait_for(lock, std::chrono::seconds(1), [this] { return !starting_; });
      // From here on a start that has not begun does not begin, and one
      // still going closes what it opens.
      abandoned_.store(true);
    }
    {
      std::lock_guard report_lock(report_lock_);
      if (!started && !reported_ && report_) report_({SidetoneStatus::Kind::unavailable, 0});
      report_ = nullptr;
    }
    if (!started) {
      if (starter.joinable()) starter.detach();  // it closes what it opened, if it ever gets there
      return;
    }
    close();
    if (starter.joinable()) starter.join();
  }

  void post(const ToneEvent& event) {
    queue_.push(event);  // full only when the output has stopped taking events
  }
  // From the program's thread.
  SignalInbox& signals() { return signals_; }

  std::uint64_t late_events() const { return late_events_.load(); }

 private:
  // Asked for when the device names no low latency of its own.
  static constexpr double fallback_latency_s = 0.010;

  Nanoseconds now() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
               .count() -
           clock_origin_;
  }

  void report(const SidetoneStatus& status) {
    std::lock_guard lock(report_lock_);
    reported_ = true;
    if (report_) report_(status);
  }

  bool open_stream() {
    if (Pa_Initialize() != paNoError) return false;
    initialized_ = true;
    PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    if (!device_name_.empty()) {
      device = paNoDevice;
      for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo* named = Pa_GetDeviceInfo(i);
        if (named != nullptr && named->maxOutputChannels > 0 && device_name_ == named->name) {
          device = i;
          break;
        }
      }
    }
    if (device == paNoDevice || abandoned_.load()) return false;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    if (info == nullptr) return false;
    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = 1;
    parameters.sampleFormat = paFloat32;
    // The device's own low-latency default: the lowest it holds without
    // underruns; the buffers are left to PortAudio, which sizes them for it.
    parameters.suggestedLatency =
        info->defaultLowOutputLatency > 0 ? info->defaultLowOutputLatency : fallback_latency_s;
    for (const double rate : {static_cast<double>(sidetone_sample_rate), info->defaultSampleRate}) {
      if (rate <= 0) continue;
      if (Pa_IsFormatSupported(nullptr, &parameters, rate) != paFormatIsSupported) continue;
      track_.emplace(rate, shape_);
      mixer_.emplace(rate, shape_);
      stream_clock_.emplace(rate);
      if (Pa_OpenStream(&stream_, nullptr, &parameters, rate, paFramesPerBufferUnspecified,
                        paClipOff | paDitherOff, &PortAudioOutput::callback, this) == paNoError) {
        break;
      }
      stream_ = nullptr;
    }
    if (stream_ == nullptr || abandoned_.load()) return false;
    if (const PaStreamInfo* stream_info = Pa_GetStreamInfo(stream_)) {
      reported_latency_ = static_cast<Nanoseconds>(stream_info->outputLatency * 1e9);
    }
    Pa_SetStreamFinishedCallback(stream_, &PortAudioOutput::stream_finished);
    return Pa_StartStream(stream_) == paNoError;
  }

  // With the start over (or given up): closes whatever was opened.
  void close() {
    closing_.store(true);
    if (stream_ != nullptr) {
      Pa_AbortStream(stream_);
      Pa_CloseStream(stream_);
      stream_ = nullptr;
      if (latency_reported_) late_events_ = track_->late_events() - late_before_playing_;
    }
    if (initialized_) Pa_Terminate();
    initialized_ = false;
  }

  // The stream stopped by itself: the device failed or went away. From now
  // on the sidetone is silent.
  static void stream_finished(void* self) {
    auto& output = *static_cast<PortAudioOutput*>(self);
    if (!output.closing_.load()) output.report({SidetoneStatus::Kind::unavailable, 0});
  }

  static int callback(const void*, void* output, unsigned long count,
                      const PaStreamCallbackTimeInfo* time_info, PaStreamCallbackFlags,
                      void* self) {
    static_cast<PortAudioOutput*>(self)->render(static_cast<float*>(output), count, time_info);
    return paContinue;
  }

  void render(float* output, unsigned long count, const PaStreamCallbackTimeInfo* time_info) {
    const Nanoseconds t = now();
    Nanoseconds delay = reported_latency_;
    if (time_info != nullptr) {
      const double seconds = time_info->outputBufferDacTime - time_info->currentTime;
      if (seconds > 0 && seconds < 1) delay = static_cast<Nanoseconds>(seconds * 1e9);
    }
    StreamClock& stream_clock = *stream_clock_;
    stream_clock.observe(next_sample_, static_cast<std::int64_t>(count), t, delay);
    if (!latency_reported_ && stream_clock.settled()) {
      latency_reported_ = true;
      // Events from before the stream ran are all behind it; they do not count.
      late_before_playing_ = track_->late_events();
      latency_told_ = stream_clock.latency();
      report({SidetoneStatus::Kind::playing, latency_told_});
    }
    const std::span<float> out(output, count);
    track_->render(
        out, next_sample_, [this] { return queue_.pop(); },
        [&](const ToneEvent& e) { return stream_clock.place(e.time, next_sample_); });
    const bool mixing = !mixer_->silent();
    mixer_->render_add(
        out, next_sample_, [this] { return signals_.pop(); },
        [&](Nanoseconds at) { return stream_clock.place(at, next_sample_); });
    if (mixing || !mixer_->silent()) limit(out);
    next_sample_ += static_cast<std::int64_t>(count);
    if (latency_reported_ && stream_clock.latency() != latency_told_) {
      latency_told_ = stream_clock.latency();
      report({SidetoneStatus::Kind::playing, latency_told_});
    }
  }

  const Nanoseconds clock_origin_;
  const SoundShape shape_;
  const std::string device_name_;
  std::mutex report_lock_;
  SidetoneReport report_;
  bool reported_ = false;
  ToneQueue queue_;
  SignalInbox signals_;
  // Whether the starter thread is starting the output (guarded by
  // start_mutex_; start_over_ is told when it has done).
  std::mutex start_mutex_;
  std::condition_variable start_over_;
  bool starting_ = false;
  std::atomic<bool> abandoned_{false};
  std::atomic<bool> closing_{false};
  std::atomic<std::uint64_t> late_events_{0};
  bool initialized_ = false;
  PaStream* stream_ = nullptr;
  Nanoseconds reported_latency_ = 0;
  // Touched only by the audio callback once the stream runs.
  std::optional<SidetoneTrack> track_;
  std::optional<SignalMixer> mixer_;
  std::optional<StreamClock> stream_clock_;
  std::int64_t next_sample_ = 0;
  bool latency_reported_ = false;
  Nanoseconds latency_told_ = 0;
  std::uint64_t late_before_playing_ = 0;
};

class PortAudioSink final : public SidetoneSink {
 public:
  PortAudioSink(Nanoseconds clock_origin, SidetoneReport report, SoundShape shape,
                std::string device_name)
      : output_(std::make_shared<PortAudioOutput>(clock_origin, std::move(report), shape,
                                                  std::move(device_name))) {}
  ~PortAudioSink() override {
    std::string ignored;
    finish(0, ignored);
  }

  void start() override {
    if (!starter_.joinable() && !finished_)
      starter_ = std::thread([output = output_] { output->start(); });
  }
  void post(const ToneEvent& event) override { output_->post(event); }
  void signal_schedule(const KeyedSignal& signal) override {
    if (!finished_) output_->signals().schedule(signal);
  }
  void signals_silence(Nanoseconds time) override {
    if (!finished_) output_->signals().silence(time);
  }
  void band_noise_set(Nanoseconds time, std::optional<double> level_db) override {
    if (!finished_) output_->signals().band_noise(time, level_db);
  }

  bool finish(Nanoseconds, std::string&) override {
    if (!finished_) output_->finish(starter_);
    finished_ = true;
    return true;
  }

  std::uint64_t late_events() const override { return output_->late_events(); }

 private:
  std::shared_ptr<PortAudioOutput> output_;
  std::thread starter_;
  bool finished_ = false;
};

}  // namespace

SoundShape sound_shape_of(const SoundChoice& sound) {
  SoundShape shape;
  if (sound.pitch_hz) shape.pitch_shift_hz = pitch_shift_for(*sound.pitch_hz);
  shape.gain = static_cast<float>(sound.volume_percent) / 100.0f;
  return shape;
}

SNDFILE* sound_file_create(const std::string& path, int format, bool& created, std::string& error) {
  created = !file_exists(path);
  SF_INFO info{};
  info.samplerate = sidetone_sample_rate;
  info.channels = 1;
  info.format = format;
  errno = 0;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    const int reason = errno;
    error = "cannot write " + path + ": " +
            (sf_error(nullptr) == SF_ERR_SYSTEM && reason != 0 ? std::strerror(reason)
                                                               : sf_strerror(nullptr));
    if (created) created_file_remove(path);
  }
  return file;
}

void created_file_remove(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::unlink(path.c_str());
}

SidetoneSink::~SidetoneSink() = default;

bool sound_devices_find(std::vector<SoundDevice>& devices, std::string& error) {
  devices.clear();
  sound_library_messages_quiet();
  const PaError started = Pa_Initialize();
  if (started != paNoError) {
    error = std::string("the sound system cannot be started: ") + Pa_GetErrorText(started);
    return false;
  }
  const PaDeviceIndex default_device = Pa_GetDefaultOutputDevice();
  for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (info == nullptr || info->maxOutputChannels <= 0) continue;
    const PaHostApiInfo* host = Pa_GetHostApiInfo(info->hostApi);
    devices.push_back({i, info->name, host != nullptr ? host->name : "", i == default_device});
  }
  Pa_Terminate();
  return true;
}

std::string sound_devices_text(const std::vector<SoundDevice>& devices) {
  if (devices.empty()) {
    return "No sound output device found (the program then runs silently; --audio wav:FILE\n"
           "writes the sound into a file).\n";
  }
  std::string text = "Sound output devices, for --audio device:NAME or device:NUMBER:\n";
  for (const SoundDevice& device : devices) {
    std::string number = std::to_string(device.index);
    text += device.is_default ? "* " : "  ";
    text +=
        std::string(number.size() < 3 ? 3 - number.size() : 0, ' ') + number + "  " + device.name;
    if (!device.host.empty()) text += " (" + device.host + ")";
    text += '\n';
  }
  if (std::any_of(devices.begin(), devices.end(), [](const auto& d) { return d.is_default; })) {
    text += "* the default output (--audio default)\n";
  }
  return text;
}

std::optional<SoundDevice> sound_device_choose(const std::vector<SoundDevice>& devices,
                                               std::string_view name, std::string& error) {
  int number = -1;
  const auto [end, problem] = std::from_chars(name.data(), name.data() + name.size(), number);
  const bool is_number = problem == std::errc{} && end == name.data() + name.size();
  std::vector<const SoundDevice*> holding;
  for (const SoundDevice& device : devices) {
    if (is_number ? device.index == number : device.name == name) return device;
    if (!is_number && holds_ignoring_case(device.name, name)) holding.push_back(&device);
  }
  if (holding.size() == 1) return *holding.front();
  const std::string quoted_name = "\"" + std::string(name) + "\"";
  if (holding.empty()) {
    error = "no sound output device " + std::string(is_number ? "number " : "") + quoted_name +
            "; beeplo --list-devices lists them";
  } else {
    error = quoted_name + " names " + std::to_string(holding.size()) +
            " sound output devices; give its whole name or its number (beeplo --list-devices)";
  }
  return std::nullopt;
}

std::unique_ptr<SidetoneSink> sidetone_sink_open(const AudioChoice& choice,
                                                 const SoundChoice& sound, Nanoseconds clock_origin,
                                                 SidetoneReport report, std::string& error) {
  const SoundShape shape = sound_shape_of(sound);
  std::string device_name;
  switch (choice.kind) {
    case AudioChoice::Kind::none:
      report_to(report, {SidetoneStatus::Kind::none, 0});
      return std::make_unique<NoSink>();
    case AudioChoice::Kind::wav: {
      bool created = false;
      SNDFILE* file = wav_create(choice.path, created, error);
      if (file == nullptr) return nullptr;
      report_to(report, {SidetoneStatus::Kind::wav, 0});
      return std::make_unique<WavSink>(file, choice.path, created, clock_origin, shape);
    }
    case AudioChoice::Kind::device: {
      // Looked for at once, so that a device that is not there is refused
      // at the start rather than leaving the program silent.
      std::vector<SoundDevice> devices;
      if (!sound_devices_find(devices, error)) return nullptr;
      const auto device = sound_device_choose(devices, choice.path, error);
      if (!device) return nullptr;
      device_name = device->name;
      break;
    }
    case AudioChoice::Kind::default_output:
      break;
  }
  return std::make_unique<PortAudioSink>(clock_origin, std::move(report), shape,
                                         std::move(device_name));
}

}  // namespace beeplo::platform
