#include "soak.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <span>
#include <stdexcept>
#include <thread>
#include <vector>

#include "interrupt/interrupt_state.h"
#include "morse/tables.h"
#include "platform/sim/sim_machine.h"
#include "random/random.h"
#include "screen/keyboard.h"
#include "settings/settings.h"
#include "shell/lifecycle.h"
#include "shell/program_state.h"
#include "trainer/trainer_state.h"

namespace beeplo::soak {

namespace {

using platform::ComPort;
using platform::Nanoseconds;

constexpr Nanoseconds ms = 1'000'000;
constexpr const char* folder = "/soak";

class SoakFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The simulated machine with its files in memory: BEEPLO.INI, TRAINERS.INI
// and the practice texts the operator names. The call and country lists
// are not there (the trainers use their generator and table). Every wait
// takes at least a few microseconds, as on a real machine, so a loop that
// waits goes on in virtual time whatever loop speed is typed in.
class SoakMachine : public platform::SimMachine {
 public:
  SoakMachine() {
    current_directory_set(folder);
    recording_set(false);
  }

  std::optional<FileRead> file_read_existing(const std::string& path,
                                             std::span<std::uint8_t> into) override {
    const auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    const std::size_t n = std::min(into.size(), it->second.size());
    std::copy_n(it->second.begin(), n, into.begin());
    return FileRead{n, false};
  }
  std::optional<std::string> file_read(const std::string& path, std::size_t bytes_max) override {
    const auto it = files_.find(path);
    if (it == files_.end() || it->second.size() > bytes_max) return std::nullopt;
    return std::string(it->second.begin(), it->second.end());
  }
  bool file_replace(const std::string& path, std::span<const std::uint8_t> bytes) override {
    files_[path].assign(bytes.begin(), bytes.end());
    ++saves_;
    return true;
  }
  std::optional<FileRead> named_file_read(std::string_view name,
                                          std::span<std::uint8_t> into) override {
    return file_read_existing(named(name), into);
  }
  FileWrite named_file_write(std::string_view name, std::span<const std::uint8_t> bytes) override {
    if (name.find('/') != std::string_view::npos) return FileWrite::not_created;
    file_replace(named(name), bytes);
    return FileWrite::written;
  }

  const std::vector<std::uint8_t>* file(const std::string& path) const {
    const auto it = files_.find(path);
    return it == files_.end() ? nullptr : &it->second;
  }
  std::uint64_t saves() const { return saves_; }

 protected:
  void do_wait_until(Nanoseconds deadline) override {
    SimMachine::do_wait_until(std::max(deadline, now() + 20'000));
  }

 private:
  static std::string named(std::string_view name) {
    return std::string(folder) + "/practice/" + std::string(name);
  }
  std::map<std::string, std::vector<std::uint8_t>> files_;
  std::uint64_t saves_ = 0;
};

// Ends the process when the program has taken no key for too long on the
// real clock: it loops without waiting, so virtual time stands still.
class Watchdog {
 public:
  Watchdog(double stuck_after_s, const std::atomic<std::uint64_t>& progress,
           const std::atomic<std::int64_t>& virtual_now)
      : thread_([this, stuck_after_s, &progress, &virtual_now] {
          std::unique_lock lock(mutex_);
          std::uint64_t seen = progress.load();
          auto since = std::chrono::steady_clock::now();
          while (!done_) {
            wake_.wait_for(lock, std::chrono::milliseconds(200));
            const std::uint64_t now_seen = progress.load();
            const auto now = std::chrono::steady_clock::now();
            if (now_seen != seen) {
              seen = now_seen;
              since = now;
            } else if (std::chrono::duration<double>(now - since).count() > stuck_after_s) {
              std::fprintf(stderr,
                           "soak: the program is stuck: no key taken for %.0f s of real time "
                           "(after key %llu, virtual time %.3f s)\n",
                           stuck_after_s, static_cast<unsigned long long>(seen),
                           static_cast<double>(virtual_now.load()) / 1e9);
              std::abort();
            }
          }
        }) {}
  ~Watchdog() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

struct KeyLine {
  bool down = false;
  Nanoseconds next_change = 0;
};

class Driver {
 public:
  Driver(const SoakOptions& options) : options_(options), random_(options.seed) {}

  SoakResult run() {
    const Watchdog watchdog(options_.stuck_after_s, progress_, virtual_now_);
    SoakResult result;
    sim_.probe_at(ms, [this] { step(); });
    try {
      for (;;) {
        program_state_reset();
        result.last_exit_status = program_run();
        ++result.runs;
        exit_check(result.last_exit_status);
        if (leaving_) break;
      }
    } catch (const SoakFailure& failure) {
      result.failure = failure.what();
    } catch (const std::exception& e) {
      result.failure = std::string("the program ended with an exception: ") + e.what();
    }
    if (result.failure.empty() && typed_ < options_.keys) result.failure = "left before the end";
    if (!result.failure.empty()) {
      char where[96];
      std::snprintf(where, sizeof where, " (after key %llu, virtual time %.3f s)",
                    static_cast<unsigned long long>(typed_), static_cast<double>(sim_.now()) / 1e9);
      result.failure += where;
    }
    result.keys = typed_;
    result.virtual_seconds = static_cast<double>(sim_.now()) / 1e9;
    result.fingerprint = fingerprint_;
    result.saves = sim_.saves();
    return result;
  }

 private:
  void fail(const std::string& what) { throw SoakFailure(what); }

  // Run after every key's time: the checks, then the next key.
  void step() {
    progress_.fetch_add(1);
    virtual_now_.store(sim_.now());
    state_check();
    screen_fingerprint();
    if (!leaving_ && typed_ >= options_.keys) {
      leaving_ = true;
      for (const ComPort port : {ComPort::com1, ComPort::com2})
        sim_.cts_at(port, sim_.now(), false);
    }
    Nanoseconds gap = 0;
    if (leaving_) {
      if (++leaving_keys_ > 3000) {
        std::string screen;
        for (int row = 0; row < platform::screen_rows; ++row) screen += "\n" + sim_.row_text(row);
        fail("the program could not be left through its exit; the screen:" + screen);
      }
      sim_.key_code_at(sim_.now(), leaving_key());
      gap = 300 * ms;
    } else {
      sim_.key_code_at(sim_.now(), random_key());
      ++typed_;
      gap = key_gap();
      key_lines_until(sim_.now() + gap);
    }
    sim_.probe_at(sim_.now() + gap, [this] { step(); });
  }

  // The settings the program sets stay in their ranges and pairs, those it
  // never sets keep their values, and the practice text's end stays zero.
  void state_check() {
    const auto& b = trainer.text_buffer;
    if (!std::all_of(b.begin() + text_buffer_fill_end, b.end(), [](auto c) { return c == 0; })) {
      fail("text_buffer's last bytes are no longer 0");
    }
    // From the hooks' installing to their removal the record is the
    // program's; before, it may still be the file's as read.
    if (interrupts.hooks_installed != 1) return;
    const SettingsState& s = settings;
    const auto in = [](unsigned value, unsigned low, unsigned high) {
      return value >= low && value <= high;
    };
    if (!in(s.com_port, 1, 2)) fail("com_port out of range");
    if (!in(s.receive_unit, 4, 150))
      fail("receive_unit out of range: " + std::to_string(s.receive_unit));
    if (!in(s.send_speed_item, 1, 16)) fail("send_speed_item out of range");
    if (!in(s.receive_speed_item, 1, 10)) fail("receive_speed_item out of range");
    if (!in(s.telegraph_speed_item, 1, 6)) fail("telegraph_speed_item out of range");
    // The pairs stand whenever no trainer runs (the hand key's receiver of
    // the interactive trainers keys in automatic speed while it is there,
    // and gives the receive settings back afterwards): in the main menu.
    if (main_menu_shown()) pairs_check();
    SettingsRecord untouched = settings_default_values;
    SettingsRecord now = s;
    // The fields the program sets, out of the comparison.
    for (SettingsRecord* r : {&untouched, &now}) {
      r->loop_speed = 0;
      r->send_speed_item = r->receive_speed_item = r->receive_unit = r->receive_idle_limit = 0;
      r->telegraph_speed_item = 0;
      r->receive_fixed_unit = r->send_unit_factor = r->telegraph_factor = r->com_port = 0;
    }
    if (!(now == untouched)) fail("a settings field the program never sets has changed");
  }

  // Each speed item and the value that goes with it.
  void pairs_check() {
    const SettingsState& s = settings;
    if (s.send_unit_factor != send_speed_table[s.send_speed_item - 1u]) {
      fail("send_unit_factor does not go with send_speed_item");
    }
    if (s.receive_fixed_unit != receive_speed_table[s.receive_speed_item - 1u]) {
      fail("receive_fixed_unit does not go with receive_speed_item");
    }
    if (s.telegraph_factor != telegraph_speed_table[s.telegraph_speed_item - 1u]) {
      fail("telegraph_factor does not go with telegraph_speed_item");
    }
  }

  bool main_menu_shown() const {
    return sim_.row_text(2).substr(21, 39) == "* * * *   B E  -  E P  -  L O   * * * *";
  }

  void screen_fingerprint() {
    std::uint64_t h = fingerprint_ ^ static_cast<std::uint64_t>(sim_.now());
    for (int i = 0; i < platform::screen_cell_count; ++i) {
      h = (h ^ sim_.cell_read(i).word()) * 0x100000001B3ULL;
    }
    fingerprint_ = h;
  }

  // A question on the screen: the main menu's exit confirmation and the
  // like, "(y/n)", are confirmed; another, "y/n" (the random groups'
  // length), is denied.
  std::optional<std::uint8_t> question_answer() const {
    for (int row = 0; row < platform::screen_rows; ++row) {
      const std::string text = sim_.row_text(row);
      if (text.find("(y/n)") != std::string::npos) return 'y';
      if (text.find("y/n") != std::string::npos) return 'n';
    }
    return std::nullopt;
  }

  std::uint8_t leaving_key() {
    if (const auto answer = question_answer()) return *answer;
    if (interrupts.line_prompt_active == 1) return key_enter;
    // Esc leaves every screen; now and then Enter, for a field that wants it.
    return leaving_keys_ % 9 == 0 ? key_enter : key_escape;
  }

  std::uint8_t random_key() {
    static constexpr std::array<std::uint8_t, 8> main_menu_keys = {'C', 'O', 'Q', 'W',
                                                                   'S', 'P', 'E', 'X'};
    static constexpr std::array<std::uint8_t, 12> other_extended = {
        key_left, key_right, key_insert, key_delete, key_backspace, 0xC7,
        0xCF,     0xC9,      0xD1,       0x09,       ' ',           ' '};
    static constexpr std::string_view punctuation = ",./?=-+;:'\"!@#*()<>[]~^";
    const std::int64_t r = random_.between(1, 100);
    if (r <= 12) return main_menu_keys[static_cast<std::size_t>(random_.between(0, 7))];
    if (r <= 41) {
      const auto letter = static_cast<std::uint8_t>('A' + random_.between(0, 25));
      return random_.chance_per_mille(50) ? letter : static_cast<std::uint8_t>(letter | 0x20);
    }
    if (r <= 49) return static_cast<std::uint8_t>('0' + random_.between(0, 9));
    if (r <= 60) return key_enter;
    if (r <= 66) return key_escape;
    if (r <= 77) return static_cast<std::uint8_t>(key_f1 + random_.between(0, 9));
    if (r <= 87) return random_.chance_per_mille(50) ? key_up : key_down;
    if (r <= 96) return other_extended[static_cast<std::size_t>(random_.between(0, 11))];
    return static_cast<std::uint8_t>(
        punctuation[static_cast<std::size_t>(random_.between(0, punctuation.size() - 1))]);
  }

  Nanoseconds key_gap() {
    const std::int64_t r = random_.between(1, 100);
    if (r <= 70) return random_.between(5, 150) * ms;
    if (r <= 95) return random_.between(150, 2000) * ms;
    return random_.between(2000, 20000) * ms;
  }

  // Both ports' key lines change at random until `until`: keying-like
  // stretches, longer ones, and now and then a key held or left for long.
  void key_lines_until(Nanoseconds until) {
    for (std::size_t p = 0; p < key_lines_.size(); ++p) {
      KeyLine& line = key_lines_[p];
      while (line.next_change < until) {
        line.next_change = std::max(line.next_change, sim_.now());
        line.down = !line.down;
        sim_.cts_at(p == 0 ? ComPort::com1 : ComPort::com2, line.next_change, line.down);
        const std::int64_t r = random_.between(1, 100);
        line.next_change += r <= 60   ? random_.between(30, 300) * ms
                            : r <= 90 ? random_.between(300, 3000) * ms
                                      : random_.between(3000, 20000) * ms;
      }
    }
  }

  // After a run: the settings file written, as the record stood.
  void exit_check(int status) {
    if (status != 0) fail("the exit status is " + std::to_string(status));
    const std::vector<std::uint8_t>* file = sim_.file(std::string(folder) + "/BEEPLO.INI");
    if (file == nullptr) fail("no settings file was written");
    pairs_check();
    const auto image = settings_image(settings);
    if (!std::equal(file->begin(), file->end(), image.begin(), image.end())) {
      fail("the settings file is not the record as it stood at the exit");
    }
  }

  SoakOptions options_;
  Random random_;
  SoakMachine sim_;
  std::atomic<std::uint64_t> progress_{0};
  std::atomic<std::int64_t> virtual_now_{0};
  std::array<KeyLine, 2> key_lines_{};
  std::uint64_t typed_ = 0;
  std::uint64_t leaving_keys_ = 0;
  bool leaving_ = false;
  std::uint64_t fingerprint_ = 0xCBF29CE484222325ULL;
};

}  // namespace

SoakResult soak_run(const SoakOptions& options) { return Driver(options).run(); }

}  // namespace beeplo::soak
