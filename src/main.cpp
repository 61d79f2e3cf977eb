// beeplo: the Morse code trainer on a Linux terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "machine/loop_timing.h"
#include "morse/tables.h"
#include "platform/linux/keying_render.h"
#include "platform/linux/linux_main.h"
#include "platform/posix_files.h"
#include "qso/contact_history.h"
#include "settings/settings.h"
#include "settings/trainer_file.h"
#include "shell/lifecycle.h"
#include "trainer/practice_history.h"
#include "trainer/send_practice.h"

namespace {

using beeplo::platform::Nanoseconds;

void error_print(const std::string& text) { std::fprintf(stderr, "beeplo: %s\n", text.c_str()); }

// The send practice's settings as BEEPLO.INI in the current folder holds
// them (read only); the defaults without a valid file.
beeplo::SettingsRecord practice_settings() {
  using namespace beeplo;
  const auto bytes = platform::posix_file_read(settings_file_name, settings_file_size);
  if (!bytes || bytes->size() != settings_file_size) return settings_default_values;
  std::array<std::uint8_t, settings_file_size> image{};
  std::memcpy(image.data(), bytes->data(), image.size());
  settings = settings_from_image(image);
  settings.settings_faults = 0;
  settings_validate();
  return settings.settings_faults == 0 ? static_cast<SettingsRecord>(settings)
                                       : settings_default_values;
}

std::string speeds_list() {
  std::string list;
  for (const auto wpm : beeplo::send_speed_wpm) {
    list += (list.empty() ? "" : ", ") + std::to_string(wpm);
  }
  return list;
}

// A text turned into keying as it is read, a piece at a time.
class TextKeying {
 public:
  TextKeying(int fd, std::uint8_t extra_space, Nanoseconds unit_ns)
      : fd_(fd), keying_(extra_space), unit_ns_(unit_ns) {}

  bool more(std::vector<beeplo::platform::KeyedSpan>& spans) {
    // Small pieces, so that what has been read tells how far the sound is.
    char buffer[1024];
    ssize_t got = 0;
    do {
      got = ::read(fd_, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      failure_ = std::strerror(errno);
      return false;
    }
    if (got == 0) return false;
    bytes_read_ += static_cast<std::uint64_t>(got);
    stretches_.clear();
    keying_.add(std::string_view(buffer, static_cast<std::size_t>(got)), stretches_);
    for (const beeplo::KeyStretch& s : stretches_) spans.push_back({s.on, s.units * unit_ns_});
    return true;
  }
  const std::string& failure() const { return failure_; }
  std::uint64_t bytes_read() const { return bytes_read_; }
  std::uint64_t keyed() const { return keying_.keyed(); }

 private:
  int fd_;
  beeplo::PracticeKeying keying_;
  Nanoseconds unit_ns_;
  std::vector<beeplo::KeyStretch> stretches_;
  std::string failure_;
  std::uint64_t bytes_read_ = 0;
};

std::string minutes_and_seconds(Nanoseconds time) {
  const auto seconds = static_cast<long long>(time / 1'000'000'000);
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  }
  return text;
}

// --render TEXT_FILE --output FILE: the practice text keyed into an audio
// file at the send practice's unit, with its extra space.
int practice_render(const beeplo::platform::RenderRequest& request,
                    const beeplo::platform::SoundChoice& sound) {
  using namespace beeplo;
  const SettingsRecord saved = practice_settings();
  std::uint8_t factor = saved.send_unit_factor;
  if (request.wpm) {
    const auto* item = std::find(send_speed_wpm.begin(), send_speed_wpm.end(), *request.wpm);
    if (item == send_speed_wpm.end()) {
      error_print("--wpm: " + std::to_string(*request.wpm) + " is not a send speed; give one of " +
                  speeds_list());
      return platform::usage_error_status;
    }
    factor = send_speed_table[static_cast<std::size_t>(item - send_speed_wpm.begin())];
  }
  // As the sender waits it: one unit of `factor` loop units.
  const auto unit_ns = static_cast<Nanoseconds>(std::llround(
      static_cast<std::uint32_t>(factor) * saved.loop_speed * loop_step_ns(LoopStep::countdown)));
  std::string error;
  if (platform::sound_file_format_of(request.output_path, error) == 0) {
    error_print("--output: " + error);
    return platform::usage_error_status;
  }
  const bool from_stdin = request.text_path == "-";
  const int fd = from_stdin ? STDIN_FILENO
                            : ::open(request.text_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error_print("--render: cannot read " + request.text_path + ": " + std::strerror(errno));
    return platform::usage_error_status;
  }
  // A long text tells how far it has come: a line over itself on a
  // terminal twice a second, else a line every five seconds, the first at
  // the first minute of sound; and one at the end.
  struct stat status {};
  const bool sized = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  const auto size = sized ? static_cast<std::uint64_t>(status.st_size) : 0;
  const bool long_text = !sized || size > 20000;
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  TextKeying text(fd, static_cast<std::uint8_t>(request.extra_space), unit_ns);
  bool told = false;
  auto last_told = std::chrono::steady_clock::now();
  const auto progress = [&](Nanoseconds written) {
    if (!long_text) return;
    const auto now = std::chrono::steady_clock::now();
    if (told && now - last_told < std::chrono::milliseconds(terminal ? 500 : 5000)) return;
    last_told = now;
    std::string line = "beeplo: " + minutes_and_seconds(written) + " of sound written";
    if (sized && size > 0) {
      line += ", " + std::to_string(text.bytes_read() * 100 / size) + " % of the text";
    }
    std::fprintf(stderr, terminal ? "\r%s" : "%s\n", line.c_str());
    told = true;
  };
  const bool written = platform::keying_render(
      request.output_path, sound, [&](auto& more) { return text.more(more); }, progress, error);
  if (!from_stdin) ::close(fd);
  if (told && terminal) std::fputc('\n', stderr);
  if (long_text && written) {
    std::fprintf(stderr, "beeplo: wrote %s: %llu characters keyed\n", request.output_path.c_str(),
                 static_cast<unsigned long long>(text.keyed()));
  }
  if (!text.failure().empty()) {
    error_print("--render: cannot read " +
                (from_stdin ? std::string("standard input") : request.text_path) + ": " +
                text.failure());
    return 1;
  }
  if (!written) {
    error_print("--output: " + error);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The files the program keeps in the current directory, which no device
  // option may name and the disk menu does not write (Machine::own_files).
  const std::vector<beeplo::platform::KeptFile> kept = {
      {beeplo::settings_file_name, "the settings file"},
      {std::string(beeplo::trainer_file_name), "the trainers' settings file"},
      {std::string(beeplo::practice_history_name), "the practice history"},
      {std::string(beeplo::qso::contact_history_name), "the QSO history"},
  };
  return beeplo::platform::linux_main(argc, argv, beeplo::program_run, kept, practice_render);
}
