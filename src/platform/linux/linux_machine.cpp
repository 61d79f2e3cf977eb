#include "platform/linux/linux_machine.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/command_interpreter.h"
#include "platform/linux/descriptors.h"
#include "platform/linux/input_reader.h"
#include "platform/linux/machine_devices.h"
#include "platform/linux/precise_wait.h"
#include "platform/linux/shutdown_watch.h"
#include "platform/linux/terminal_device.h"
#include "platform/linux/terminal_presenter.h"
#include "platform/linux/terminal_rescue.h"
#include "platform/linux/thread_priority.h"
#include "platform/linux/tick_source.h"
#include "platform/posix_files.h"
#include "platform/printable.h"

namespace beeplo::platform {

namespace {

bool codeset_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// The character type of the process: the operator's locale when it is a
// UTF-8 one; C.UTF-8 when the operator chose none (C or POSIX); otherwise
// the operator's non-UTF-8 locale is not used at all (its case rules would
// apply to the program's code page 437 bytes) and the cells are drawn in
// ASCII.
bool character_type_choose() {
  const char* chosen = std::setlocale(LC_CTYPE, "");
  if (chosen != nullptr && codeset_is_utf8()) return true;
  const bool none_chosen =
      chosen == nullptr || std::strcmp(chosen, "C") == 0 || std::strcmp(chosen, "POSIX") == 0;
  if (none_chosen && std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && codeset_is_utf8()) {
    return true;
  }
  std::setlocale(LC_CTYPE, "C");
  return false;
}

std::unique_ptr<MachineDevices> devices_open(const DeviceOptions& options,
                                             MachineDevices::Clock clock,
                                             MachineDevices::EdgeHeard edge_heard) {
  std::string error;
  std::unique_ptr<MachineDevices> devices =
      MachineDevices::open(options, std::move(clock), error, std::move(edge_heard));
  if (!devices) throw DeviceError(error);
  // Said before the terminal is taken, so it stays on the operator's screen.
  for (const std::string& warning : devices->warnings()) {
    write_fully(STDERR_FILENO, "beeplo: " + printable(warning) + "\n");
  }
  return devices;
}

// The idle waits of the program's thread: until the next interrupt (a key,
// a tick) or a shutdown request, however long that takes; the waits at the
// key also until a key line's edge or a deadline. In a menu the timer tick
// is the only thing that wakes the program.
class IdleWaits {
 public:
  // ---- Any thread: an interrupt came (or a shutdown request).
  void interrupt_came() {
    {
      const std::lock_guard lock(mutex_);
      ++interrupts_;
    }
    came_.notify_all();
  }
  // A key line's edge, taken at a time on the machine's clock, can be read.
  void edge_came(Nanoseconds time) {
    {
      const std::lock_guard lock(mutex_);
      ++edges_;
      last_edge_ = time;
    }
    came_.notify_all();
  }
  // ---- The program's thread. An interrupt since the last idle wait ended
  // may have come after the caller looked: then it returns at once, and the
  // caller looks again.
  void wait() {
    std::unique_lock lock(mutex_);
    came_.wait(lock, [this] { return interrupts_ != interrupts_seen_; });
    interrupts_seen_ = interrupts_;
  }
  // The edges reported so far, and when the last one was taken.
  std::pair<std::uint64_t, Nanoseconds> edges() {
    const std::lock_guard lock(mutex_);
    return {edges_, last_edge_};
  }
  // Until an interrupt (true), an edge after the count given, or the
  // time on the steady clock (false for both).
  template <typename TimePoint>
  bool wait(std::uint64_t edges_seen, TimePoint until) {
    std::unique_lock lock(mutex_);
    came_.wait_until(lock, until,
                     [&] { return interrupts_ != interrupts_seen_ || edges_ != edges_seen; });
    if (interrupts_ == interrupts_seen_) return false;
    interrupts_seen_ = interrupts_;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable came_;
  std::uint64_t interrupts_ = 0;
  std::uint64_t interrupts_seen_ = 0;  // when the last idle wait ended
  std::uint64_t edges_ = 0;
  Nanoseconds last_edge_ = 0;
};

// How often a key line whose device reports no edges (a serial port) is
// read while the program waits at it.
constexpr Nanoseconds unreported_key_look_ns = 1'000'000;

}  // namespace

// The machine's pieces, in the order they are made; they end in the
// opposite order, so the threads stop before the terminal is given back,
// the shutdown watch stops after that and the process's signals go last.
struct LinuxMachine::Impl {
  Impl(LinuxMachine& m, const DeviceOptions& options)
      : process_signals(terminal_signals.write_end.get(), shutdown_signals.write_end.get()),
        devices(devices_open(
            options, [this] { return now(); }, [this](Nanoseconds at) { idle.edge_came(at); })),
        utf8(character_type_choose()),
        interpreter(terminal.fd(), [this] { return now(); }),
        machine(m) {}

  // Starts the threads; the machine is installed by then.
  void start() {
    const bool keyboard = !devices->keyboard_keys().empty();
    presenter.emplace(machine, terminal, terminal_signals.read_end.get(),
                      TerminalPresenter::Options{utf8, devices->mouse_in_use(), keyboard});
    shutdown.emplace(
        shutdown_signals.read_end.get(), [this] { return now(); },
        [this] {
          machine.shutdown_request();
          idle.interrupt_came();
        },
        interpreter);
    input.emplace(
        terminal.fd(),
        InputReader::Handlers{
            [this](const KeyEvent& key) { machine.deliver_key(key); },
            [this](bool down) { devices->mouse_button_set(down); },
            [this] { shutdown->terminal_lost(); },
            [this](const TerminalReport& report) { presenter->terminal_reported(report); },
            [this](std::uint32_t key, bool down) { devices->keyboard_key_set(key, down); },
            [this](bool down) { devices->mouse_lever_set(1, down); },
            // Keys wait while the notice of a terminal too small shows.
            [this] { return machine.keyboard_room() && !presenter->too_small(); },
        },
        devices->keyboard_keys());
    presenter->fits_again_set([this] { input->room_made(); });
    if (keyboard) keyboard_protocol_check();
    ticks.emplace(clock_start, [this] { machine.deliver_tick(); });
    devices->sound_start();
  }

  // The presenter, which ends after the input reader, no longer wakes it.
  ~Impl() {
    if (presenter) presenter->fits_again_set(nullptr);
  }

  Nanoseconds now() const { return monotonic_ns() - clock_start; }

  // The keyboard device needs the terminal's key releases: a terminal that
  // does not speak the keyboard protocol, or speaks it without them, ends
  // the start (DeviceError). Releases are never guessed from repeats.
  void keyboard_protocol_check() {
    const std::optional<int> flags = presenter->keyboard_protocol();
    const std::string option = devices->keyboard_option() + ": keyboard: ";
    const std::string instead =
        "; use a terminal that reports them (kitty, foot, WezTerm, Ghostty and others), or "
        "another key line device";
    if (!flags) {
      throw DeviceError(option +
                        "the terminal did not answer the query of the keyboard protocol, so it "
                        "reports no key releases" +
                        instead);
    }
    if ((*flags & keyboard_protocol_needed) != keyboard_protocol_needed) {
      throw DeviceError(option + "the terminal speaks the keyboard protocol (flags " +
                        std::to_string(*flags) + ") but reports no key releases" + instead);
    }
  }

  const Nanoseconds clock_start = monotonic_ns();
  // While the program's thread is urgent (it keys or samples): how it was
  // scheduled before.
  std::optional<ThreadSchedule> urgent;
  // The program's thread's waits.
  PreciseWaiter waiter;
  IdleWaits idle;
  Pipe terminal_signals;  // SIGWINCH, SIGCONT: for the presenter
  Pipe shutdown_signals;  // SIGTERM, SIGHUP: for the shutdown watch
  // Before the devices, so that a file that reaches its size limit as they
  // open shows as a failed write.
  ProcessSignals process_signals;
  // The sounder and the serial ports; their background threads read the
  // clock.
  std::unique_ptr<MachineDevices> devices;
  // Until the start is over: a start that is refused (no usable terminal)
  // writes nothing and leaves no trace or WAV file that it made.
  struct StartGuard {
    MachineDevices& devices;
    bool started = false;
    ~StartGuard() {
      if (!started) devices.discard();
    }
  } start_guard{*devices};
  const bool utf8;
  TerminalDevice terminal;
  CommandInterpreterRunner interpreter;
  LinuxMachine& machine;
  // The pieces with threads of their own. The shutdown watch ends last, so
  // that a second request while the others end is still ignored and the
  // grace still counts.
  std::optional<ShutdownWatch> shutdown;
  std::optional<TerminalPresenter> presenter;
  std::optional<InputReader> input;
  std::optional<TickSource> ticks;
};

LinuxMachine::LinuxMachine(const DeviceOptions& devices)
    : impl_(std::make_unique<Impl>(*this, devices)) {
  // The threads deliver interrupts from their first moment (a key typed
  // before the start, a tick), and the system's routines reach the machine
  // through machine(): it is installed before they start. A constructor
  // that fails after this point uninstalls it through ~Machine, and what
  // was started or opened goes with impl_.
  machine_install(this);
  impl_->start();
  impl_->start_guard.started = true;
}

LinuxMachine::~LinuxMachine() = default;

bool LinuxMachine::devices_finish(std::string& error) { return impl_->devices->finish(error); }

std::string LinuxMachine::sound_notice() const { return impl_->devices->sound_notice(); }

void LinuxMachine::tone_divisor_set(std::uint16_t divisor) {
  impl_->devices->tone_divisor_set(divisor);
}

void LinuxMachine::speaker_set(bool on) { impl_->devices->speaker_set(on); }

void LinuxMachine::modem_control_write(ComPort port, std::uint8_t value) {
  impl_->devices->modem_control_write(port, value);
}

std::optional<Nanoseconds> LinuxMachine::key_line_edge_time(ComPort port) const {
  return impl_->devices->edge_time(port);
}

std::uint8_t LinuxMachine::modem_status_read(ComPort port) {
  impl_->devices->send_unit_set(send_unit());
  return impl_->devices->modem_status_read(port);
}

void LinuxMachine::timing_late(Nanoseconds lateness) { impl_->devices->late_traced(lateness); }
void LinuxMachine::trace_note(std::string_view note) { impl_->devices->note_traced(note); }

void LinuxMachine::timing_priority_set(bool on) {
  Impl& i = *impl_;
  if (on == i.urgent.has_value()) return;
  i.devices->key_line_urgent_set(on);
  if (!on) {
    thread_schedule_set(0, *i.urgent);
    i.urgent.reset();
    i.devices->priority_traced(thread_schedule(0));
    return;
  }
  i.urgent = thread_schedule(0);
  i.devices->priority_traced(thread_urgent(0, realtime_priority));
}

void LinuxMachine::do_key_sidetone_set(std::optional<ComPort> port) {
  impl_->devices->key_sidetone_set(port);
}

void LinuxMachine::signal_schedule(const KeyedSignal& signal) {
  impl_->devices->signal_schedule(signal);
}

void LinuxMachine::signals_silence() { impl_->devices->signals_silence(); }

void LinuxMachine::band_noise_set(std::optional<double> level_db) {
  impl_->devices->band_noise_set(level_db);
}

SoundOutput LinuxMachine::sound_output() const { return impl_->devices->sound_output(); }

bool LinuxMachine::do_display_mode_set(DisplayMode mode) {
  TerminalPresenter& presenter = *impl_->presenter;
  const bool was_shown = program_screen_shown();
  const bool was_graphics = display_mode() == DisplayMode::graphics_640x200;
  bool switched = false;
  if (mode == DisplayMode::graphics_640x200) {
    const GraphicsRendering rendering = presenter.graphics_rendering();
    if (rendering != GraphicsRendering::none) {
      switched = Machine::do_display_mode_set(mode);
      if (!was_shown) terminal_take_back();
      const SixelCell cell = presenter.graphics_show(rendering);
      impl_->devices->display_mode_traced(static_cast<std::uint8_t>(mode), switched);
      impl_->devices->graphics_traced(rendering == GraphicsRendering::sixel, cell.width,
                                      cell.height);
      return switched;
    }
  } else {
    if (was_graphics) presenter.text_show();
    switched = Machine::do_display_mode_set(mode);
    const bool shown = program_screen_shown();
    if (was_shown && !shown) terminal_hand_over();
    if (!was_shown && shown) terminal_take_back();
  }
  impl_->devices->display_mode_traced(static_cast<std::uint8_t>(mode), switched);
  return switched;
}

void LinuxMachine::terminal_hand_over() {
  impl_->input->pause();
  impl_->presenter->release();
}

void LinuxMachine::terminal_take_back() {
  impl_->presenter->take();
  impl_->input->resume();
}

void LinuxMachine::console_beep() { impl_->presenter->beep(); }

Nanoseconds LinuxMachine::now() const { return impl_->now(); }

void LinuxMachine::do_wait_until(Nanoseconds deadline) {
  if (shutdown_requested()) throw ShutdownRequested();
  Impl& i = *impl_;
  i.waiter.wait_until(i.clock_start + deadline, [this] { return shutdown_requested(); });
  if (shutdown_requested()) throw ShutdownRequested();
}

void LinuxMachine::do_idle_wait() {
  if (shutdown_requested()) throw ShutdownRequested();
  impl_->idle.wait();
  if (shutdown_requested()) throw ShutdownRequested();
}

Machine::KeyLineWake LinuxMachine::do_key_line_wait(ComPort port, std::uint8_t status,
                                                    std::optional<Nanoseconds> deadline) {
  Impl& i = *impl_;
  const bool reported = i.devices->reports_edges(port);
  const std::uint64_t edges_before = i.idle.edges().first;
  for (;;) {
    if (shutdown_requested()) throw ShutdownRequested();
    const auto [edges, last_edge] = i.idle.edges();
    const std::uint8_t now_status = i.devices->modem_status_read(port);
    const Nanoseconds now_time = now();
    if (now_status != status) {
      // An edge the device reported is stamped when it was taken.
      return {KeyLineWakeCause::edge, edges != edges_before ? last_edge : now_time, now_status};
    }
    if (deadline && now_time >= *deadline) {
      return {KeyLineWakeCause::deadline, now_time, now_status};
    }
    Nanoseconds until = deadline ? *deadline : now_time + 3'600'000'000'000;
    if (!reported) until = std::min(until, now_time + unreported_key_look_ns);
    if (i.idle.wait(edges, std::chrono::steady_clock::time_point(
                               std::chrono::nanoseconds(i.clock_start + until)))) {
      if (shutdown_requested()) throw ShutdownRequested();
      return {KeyLineWakeCause::interrupt, now(), i.devices->modem_status_read(port)};
    }
  }
}

void LinuxMachine::interrupt_delivered() { impl_->idle.interrupt_came(); }

void LinuxMachine::screen_changed() { impl_->presenter->changed(); }

void LinuxMachine::graphics_changed() { impl_->presenter->graphics_changed(); }

bool LinuxMachine::file_update_shared(const std::string& path, std::size_t bytes_max,
                                      const FileUpdate& update) {
  return posix_file_update_shared(path, bytes_max, update);
}

void LinuxMachine::keyboard_room_made() {
  if (impl_->input) impl_->input->room_made();
}

std::int64_t LinuxMachine::calendar_seconds() const { return std::time(nullptr); }

std::optional<std::string> LinuxMachine::current_directory() const {
  char* name = getcwd(nullptr, 0);
  if (name == nullptr) return std::nullopt;
  std::string result(name);
  std::free(name);
  return result;
}

int LinuxMachine::do_command_interpreter_run() {
  const bool had_screen = program_screen_shown();
  return impl_->interpreter.run(
      [&] {
        if (had_screen) terminal_hand_over();
      },
      [&] {
        if (had_screen) terminal_take_back();
      });
}

void LinuxMachine::process_output_write(std::string_view text) { write_fully(STDOUT_FILENO, text); }

void LinuxMachine::process_message_write(std::string_view line) {
  write_fully(STDERR_FILENO, "beeplo: " + printable(line) + "\n");
}

void LinuxMachine::programming_error(const std::string& message) {
  terminal_rescue_run();
  write_fully(STDERR_FILENO, "beeplo: internal error: " + message + "\n");
  std::abort();
}

}  // namespace beeplo::platform
