#include "platform/linux/linux_machine.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/cell_style.h"
#include "platform/cp437.h"
#include "platform/linux/machine_devices.h"
#include "platform/linux/precise_wait.h"
#include "platform/linux/terminal_input.h"
#include "platform/linux/terminal_rescue.h"

extern char** environ;

namespace beeplo::platform {

namespace {

constexpr Nanoseconds escape_delay = 50'000'000;
constexpr Nanoseconds frame_interval = 2'000'000;
constexpr Nanoseconds idle_wait_limit = 10'000'000;
constexpr Nanoseconds shutdown_grace = 10'000'000'000;
constexpr Nanoseconds repeated_signal_gap = 1'000'000'000;
// A tick thread that has fallen this far behind (a suspended machine) starts
// counting afresh instead of delivering the missed ticks in a burst.
constexpr std::int64_t ticks_to_catch_up = 5;

// DECSCUSR: blinking block, blinking underline, and the terminal's own shape.
constexpr const char* cursor_shape_block = "\x1b[1 q";
constexpr const char* cursor_shape_underline = "\x1b[3 q";
constexpr const char* cursor_shape_default = "\x1b[0 q";

// Mouse button reports (X11 press and release, in the SGR encoding).
constexpr const char* mouse_reports_on = "\x1b[?1000h\x1b[?1006h";
constexpr const char* mouse_reports_off = "\x1b[?1006l\x1b[?1000l";

constexpr std::array<const char*, 4> small_terminal_notice = {
    "BEEPLO needs a terminal",
    "of 80 x 25 characters.",
    "Please make this one",
    "larger.",
};

// A terminfo string as bytes to send, without its padding ("$<5>").
std::string terminfo_string(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  std::string text(value);
  for (std::size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
    const std::size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    text.erase(at, end - at + 1);
  }
  return text;
}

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

int terminal_open() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) return fd;
  for (const int standard : {STDOUT_FILENO, STDIN_FILENO}) {
    if (isatty(standard)) return fcntl(standard, F_DUPFD_CLOEXEC, 3);
  }
  throw std::runtime_error("this program needs a terminal");
}

void write_fully(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

struct LinuxMachine::Impl {
  explicit Impl(LinuxMachine& m) : machine(m) {}

  LinuxMachine& machine;
  Nanoseconds clock_start = monotonic_ns();
  PreciseWaiter waiter;
  // The sounder and the serial ports. Its background threads read the clock.
  std::unique_ptr<MachineDevices> devices;
  // The terminal reports the mouse button (a port is the mouse key).
  bool mouse = false;

  // ---- Shared between the threads.
  int tty_fd = -1;
  termios tty_settings{};
  int wake_fd = -1;
  std::array<int, 2> signal_pipe{-1, -1};
  std::atomic<bool> dirty{true};
  std::atomic<bool> beep_pending{false};
  std::atomic<bool> interpreter_running{false};
  // When the last command interpreter ended: the grace of a shutdown request
  // counts from there, as the program could not stop while it ran.
  std::atomic<Nanoseconds> interpreter_ended{-1};

  // Requests of the program's thread to the I/O thread, one at a time.
  enum class Request { none, release, take, stop };
  std::mutex request_order;
  std::mutex request_mutex;
  std::condition_variable request_done_cv;
  Request request = Request::none;
  bool request_done = false;
  bool io_running = true;

  // Idle waits end at the next interrupt.
  std::mutex idle_mutex;
  std::condition_variable idle_cv;
  std::uint64_t interrupts = 0;
  std::uint64_t interrupts_seen = 0;  // when the last idle wait ended

  // The tick thread.
  std::mutex tick_mutex;
  std::condition_variable tick_cv;
  bool tick_stop = false;
  std::thread tick_thread;

  // I/O thread start-up.
  std::thread io_thread;
  std::mutex ready_mutex;
  std::condition_variable ready_cv;
  bool ready = false;
  std::exception_ptr start_error;

  // ---- The I/O thread's own.
  bool utf8 = false;
  SCREEN* screen = nullptr;
  FILE* screen_out = nullptr;
  FILE* screen_in = nullptr;
  ColourDepth depth = ColourDepth::none;
  bool shape_settable = false;
  bool cursor_hideable = false;
  std::string leave_sequence;
  bool taken = false;
  bool input_open = true;
  bool resize_pending = false;
  bool redraw_all = true;
  bool notice_shown = false;
  std::array<Cell, screen_cell_count> shown{};
  // The cursor as last set on the terminal: -1 not known, 0 hidden, 1 shown.
  int cursor_shown = -1;
  const char* shape_shown = nullptr;
  Nanoseconds last_frame = -frame_interval;
  TerminalInputDecoder decoder;
  Nanoseconds input_last = 0;
  Nanoseconds shutdown_since = -1;
  int shutdown_signal = SIGTERM;

  Nanoseconds now() const { return monotonic_ns() - clock_start; }

  void wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake_fd, &one, sizeof one);
  }

  void ask(Request r) {
    std::lock_guard order(request_order);
    std::unique_lock lock(request_mutex);
    if (!io_running) return;
    request = r;
    request_done = false;
    wake();
    request_done_cv.wait(lock, [this] { return request_done || !io_running; });
  }

  // ---- Terminal (I/O thread).

  void terminal_start() {
    screen_out = fdopen(fcntl(tty_fd, F_DUPFD_CLOEXEC, 3), "w");
    screen_in = fdopen(fcntl(tty_fd, F_DUPFD_CLOEXEC, 3), "r");
    if (screen_out == nullptr || screen_in == nullptr) {
      throw std::runtime_error("cannot open the terminal");
    }
    use_env(TRUE);
    use_tioctl(TRUE);
    screen = newterm(nullptr, screen_out, screen_in);
    if (screen == nullptr) {
      const char* name = std::getenv("TERM");
      if (name == nullptr || *name == '\0') throw std::runtime_error("TERM is not set");
      throw std::runtime_error(std::string("unknown terminal type '") + name + "'");
    }
    set_term(screen);
    if (terminfo_string("cup").empty()) {
      const char* name = std::getenv("TERM");
      throw std::runtime_error(std::string("the terminal type '") + (name != nullptr ? name : "") +
                               "' cannot move the cursor");
    }
    raw();
    noecho();
    nonl();
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    typeahead(-1);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    if (has_colors() && start_color() == OK) {
      depth = colour_depth(true, COLORS, COLOR_PAIRS);
      for (const ColourPair& p : colour_pairs(depth)) init_pair(p.pair, p.foreground, p.background);
    }
    shape_settable = !terminfo_string("Ss").empty();
    cursor_hideable = !terminfo_string("civis").empty();
    leave_sequence = std::string(mouse ? mouse_reports_off : "") + terminfo_string("sgr0") +
                     terminfo_string("cnorm") + (shape_settable ? cursor_shape_default : "") +
                     terminfo_string("rmcup");
    taken = true;
    terminal_rescue_arm(tty_fd, tty_settings, leave_sequence);
    if (mouse) write_fully(tty_fd, mouse_reports_on);
    redraw_all = true;
  }

  void terminal_release() {
    if (!taken) return;
    curs_set(1);
    endwin();
    if (shape_settable) write_fully(tty_fd, cursor_shape_default);
    if (mouse) {
      write_fully(tty_fd, mouse_reports_off);
      devices->mouse_button_set(false);  // its release would not be seen
    }
    tcsetattr(tty_fd, TCSADRAIN, &tty_settings);
    terminal_rescue_disarm();
    taken = false;
    cursor_shown = -1;
    shape_shown = nullptr;
    std::vector<KeyEvent> dropped;
    decoder.time_out(dropped);
  }

  void terminal_take() {
    if (taken || screen == nullptr) return;
    terminal_rescue_arm(tty_fd, tty_settings, leave_sequence);
    taken = true;
    reset_prog_mode();
    if (mouse) write_fully(tty_fd, mouse_reports_on);
    resize_pending = true;
    redraw_all = true;
  }

  void terminal_end() {
    terminal_release();
    if (screen != nullptr) {
      if (isendwin() == FALSE) endwin();
      delscreen(screen);
      screen = nullptr;
    }
    // Whatever happened on the way, the settings found at start.
    tcsetattr(tty_fd, TCSADRAIN, &tty_settings);
    if (screen_out != nullptr) std::fclose(screen_out);
    if (screen_in != nullptr) std::fclose(screen_in);
    screen_out = screen_in = nullptr;
  }

  void size_follow() {
    resize_pending = false;
    winsize size{};
    if (ioctl(tty_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      resizeterm(size.ws_row, size.ws_col);
    }
    redraw_all = true;
  }

  void cell_draw(int index, Cell cell) {
    const std::uint8_t byte = cell.character;
    const CellStyle style = cell_style(cell.attribute, depth);
    attr_t attributes = A_NORMAL;
    if (style.bold) attributes |= A_BOLD;
    if (style.reverse) attributes |= A_REVERSE;
    const int row = index / screen_columns;
    const int column = index % screen_columns;
    if (utf8) {
      const wchar_t text[2] = {style.blank ? L' ' : static_cast<wchar_t>(cp437_glyph(byte)), 0};
      cchar_t c;
      setcchar(&c, text, attributes, style.pair, nullptr);
      mvwadd_wch(stdscr, row, column, &c);
    } else {
      const chtype c =
          static_cast<chtype>(static_cast<unsigned char>(style.blank ? ' ' : cp437_ascii(byte))) |
          attributes | static_cast<chtype>(COLOR_PAIR(style.pair));
      mvwaddch(stdscr, row, column, c);
    }
  }

  void cursor_visibility(bool visible) {
    if (cursor_shown == (visible ? 1 : 0)) return;
    curs_set(visible ? 1 : 0);
    cursor_shown = visible ? 1 : 0;
    shape_shown = nullptr;  // showing the cursor may have reset its shape
  }

  void frame() {
    last_frame = now();
    // An exchange, so that the cells written before the change was marked
    // are seen by the reads below.
    dirty.exchange(false);
    if (resize_pending) size_follow();
    if (LINES < screen_rows || COLS < screen_columns) {
      if (redraw_all || !notice_shown) {
        werase(stdscr);
        for (std::size_t i = 0; i < small_terminal_notice.size(); ++i) {
          mvwaddnstr(stdscr, static_cast<int>(i), 0, small_terminal_notice[i], COLS);
        }
        notice_shown = true;
        redraw_all = false;
      }
      cursor_visibility(false);
      wnoutrefresh(stdscr);
      doupdate();
      return;
    }
    if (notice_shown) {
      notice_shown = false;
      redraw_all = true;
    }
    if (redraw_all) {
      werase(stdscr);
      clearok(curscr, TRUE);
    }
    for (int i = 0; i < screen_cell_count; ++i) {
      const Cell cell = machine.cell_read(i);
      if (redraw_all || cell != shown[static_cast<std::size_t>(i)]) {
        cell_draw(i, cell);
        shown[static_cast<std::size_t>(i)] = cell;
      }
    }
    redraw_all = false;
    const std::uint16_t type = machine.cursor_type();
    const int row = machine.cursor_row();
    const int column = machine.cursor_column();
    const bool visible = (type & cursor_type_hidden) == 0 && row >= 0 && row < screen_rows && column >= 0 &&
                         column < screen_columns;
    if (visible) {
      wmove(stdscr, row, column);
    } else if (!cursor_hideable) {
      // A terminal that cannot hide its cursor gets it out of the way.
      wmove(stdscr, screen_rows - 1, screen_columns - 1);
    }
    wnoutrefresh(stdscr);
    cursor_visibility(visible);
    doupdate();
    if (visible && shape_settable) {
      const int start_line = (type >> 8) & 0x1F;
      const char* shape = start_line <= 3 ? cursor_shape_block : cursor_shape_underline;
      if (shape != shape_shown) {
        write_fully(tty_fd, shape);
        shape_shown = shape;
      }
    }
  }

  // ---- Input and signals (I/O thread).

  void keys_deliver(const std::vector<KeyEvent>& keys) {
    for (const KeyEvent& key : keys) machine.deliver_key(key);
  }

  void input_read() {
    std::array<std::uint8_t, 512> bytes{};
    const ssize_t n = read(tty_fd, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      // The terminal has gone away.
      input_open = false;
      shutdown_ask(SIGHUP, false);
      return;
    }
    std::vector<KeyEvent> keys;
    std::vector<bool> left_button;
    decoder.feed(std::span(bytes.data(), static_cast<std::size_t>(n)), keys, &left_button);
    input_last = now();
    for (const bool down : left_button) devices->mouse_button_set(down);
    keys_deliver(keys);
  }

  // When a program asked to end that has not ended is ended by the signal.
  Nanoseconds shutdown_deadline() const {
    return std::max(shutdown_since, interpreter_ended.load()) + shutdown_grace;
  }

  void shutdown_ask(int signal_number, bool from_signal) {
    const Nanoseconds t = now();
    if (shutdown_since >= 0) {
      if (from_signal && t - shutdown_since >= repeated_signal_gap) die_by_signal(signal_number);
      return;
    }
    shutdown_since = t;
    shutdown_signal = signal_number;
    machine.shutdown_request();
    {
      std::lock_guard lock(idle_mutex);
      ++interrupts;
    }
    idle_cv.notify_all();
  }

  void signals_read() {
    std::array<std::uint8_t, 64> numbers{};
    const ssize_t n = read(signal_pipe[0], numbers.data(), numbers.size());
    for (ssize_t i = 0; i < n; ++i) {
      const int s = numbers[static_cast<std::size_t>(i)];
      if (s == SIGWINCH) {
        resize_pending = true;
        dirty.store(true);
      } else if (s == SIGCONT) {
        // Whoever had the terminal while this process was stopped may have
        // changed its modes: set them again and draw everything.
        if (taken) {
          reset_prog_mode();
          if (mouse) write_fully(tty_fd, mouse_reports_on);
          resize_pending = true;
          redraw_all = true;
          cursor_shown = -1;
          shape_shown = nullptr;
          dirty.store(true);
        }
      } else if (s == SIGTERM || s == SIGHUP) {
        shutdown_ask(s, true);
      }
    }
  }

  // Runs the requests; false once asked to stop.
  bool requests_run() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = read(wake_fd, &count, sizeof count);
    if (beep_pending.exchange(false) && taken) beep();
    Request r;
    {
      std::lock_guard lock(request_mutex);
      r = request;
      request = Request::none;
    }
    if (r == Request::none) return true;
    if (r == Request::release) terminal_release();
    if (r == Request::take) {
      terminal_take();
      frame();
    }
    {
      std::lock_guard lock(request_mutex);
      request_done = true;
    }
    request_done_cv.notify_all();
    return r != Request::stop;
  }

  void io_main() {
    try {
      terminal_start();
      frame();
    } catch (...) {
      start_error = std::current_exception();
    }
    {
      std::lock_guard lock(ready_mutex);
      ready = true;
    }
    ready_cv.notify_all();
    if (start_error) {
      terminal_end();
      return;
    }
    for (;;) {
      Nanoseconds t = now();
      Nanoseconds next = t + 1'000'000'000;
      if (decoder.holding()) next = std::min(next, input_last + escape_delay);
      if (taken && dirty.load()) next = std::min(next, last_frame + frame_interval);
      if (shutdown_since >= 0) next = std::min(next, shutdown_deadline());
      const Nanoseconds timeout = std::max<Nanoseconds>(next - t, 0);
      timespec wait{timeout / 1'000'000'000, timeout % 1'000'000'000};
      std::array<pollfd, 3> fds{};
      fds[0] = {wake_fd, POLLIN, 0};
      fds[1] = {signal_pipe[0], POLLIN, 0};
      nfds_t count = 2;
      if (taken && input_open) fds[count++] = {tty_fd, POLLIN, 0};
      const int ready_count = ppoll(fds.data(), count, &wait, nullptr);
      if (ready_count < 0 && errno != EINTR && errno != EAGAIN) break;
      if (fds[1].revents != 0) signals_read();
      if (fds[0].revents != 0 && !requests_run()) break;
      if (count > 2 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0) input_read();
      t = now();
      if (decoder.holding() && t >= input_last + escape_delay) {
        std::vector<KeyEvent> keys;
        decoder.time_out(keys);
        keys_deliver(keys);
      }
      if (taken && (dirty.load() || resize_pending) && t >= last_frame + frame_interval) frame();
      if (shutdown_since >= 0 && t >= shutdown_deadline() && !interpreter_running.load()) {
        die_by_signal(shutdown_signal);
      }
    }
    terminal_end();
    {
      std::lock_guard lock(request_mutex);
      io_running = false;
    }
    request_done_cv.notify_all();
  }

  // ---- Tick thread.

  void tick_main() {
    std::int64_t tick_number = 1;
    std::unique_lock lock(tick_mutex);
    while (!tick_stop) {
      const auto due = std::chrono::steady_clock::time_point(
          std::chrono::nanoseconds(clock_start + tick_time_ns(tick_number)));
      if (tick_cv.wait_until(lock, due, [this] { return tick_stop; })) break;
      lock.unlock();
      machine.deliver_tick();
      lock.lock();
      ++tick_number;
      if (now() > tick_time_ns(tick_number + ticks_to_catch_up)) {
        while (tick_time_ns(tick_number) <= now()) ++tick_number;
      }
    }
  }
};

LinuxMachine::LinuxMachine(const DeviceOptions& devices) : impl_(std::make_unique<Impl>(*this)) {
  Impl& i = *impl_;
  // The devices first: what the operator named is refused before the
  // terminal is taken.
  std::string device_error;
  i.devices = MachineDevices::open(
      devices, [&i] { return i.now(); }, device_error);
  if (!i.devices) throw DeviceError(device_error);
  i.mouse = i.devices->mouse_in_use();
  i.utf8 = character_type_choose();
  i.tty_fd = terminal_open();
  if (tcgetattr(i.tty_fd, &i.tty_settings) != 0) {
    close(i.tty_fd);
    throw std::runtime_error("this program needs a terminal");
  }
  i.wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (i.wake_fd < 0 || pipe2(i.signal_pipe.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("cannot start: ") + std::strerror(errno));
  }
  // The threads deliver interrupts from their first moment (a key typed
  // before the start, a tick), and the system's routines reach the machine
  // through machine(): it is installed before they start. A constructor
  // that fails after this point uninstalls it through ~Machine.
  machine_install(this);
  process_signals_install(i.signal_pipe[1]);
  i.io_thread = std::thread([&i] { i.io_main(); });
  {
    std::unique_lock lock(i.ready_mutex);
    i.ready_cv.wait(lock, [&i] { return i.ready; });
  }
  if (i.start_error) {
    i.io_thread.join();
    process_signals_remove();
    close(i.tty_fd);
    std::rethrow_exception(i.start_error);
  }
  i.tick_thread = std::thread([&i] { i.tick_main(); });
  i.devices->sound_start();
}

LinuxMachine::~LinuxMachine() {
  Impl& i = *impl_;
  {
    std::lock_guard lock(i.tick_mutex);
    i.tick_stop = true;
  }
  i.tick_cv.notify_all();
  if (i.tick_thread.joinable()) i.tick_thread.join();
  if (i.io_thread.joinable()) {
    i.ask(Impl::Request::stop);
    i.io_thread.join();
  }
  process_signals_remove();
  close(i.wake_fd);
  close(i.signal_pipe[0]);
  close(i.signal_pipe[1]);
  close(i.tty_fd);
  i.devices.reset();
}

bool LinuxMachine::devices_finish(std::string& error) { return impl_->devices->finish(error); }

void LinuxMachine::tone_divisor_set(std::uint16_t divisor) {
  impl_->devices->tone_divisor_set(divisor);
}

void LinuxMachine::speaker_set(bool on) { impl_->devices->speaker_set(on); }

void LinuxMachine::modem_control_write(ComPort port, std::uint8_t value) {
  impl_->devices->modem_control_write(port, value);
}

std::uint8_t LinuxMachine::modem_status_read(ComPort port) {
  return impl_->devices->modem_status_read(port);
}

void LinuxMachine::cursor_type_set(std::uint16_t cursor_type) {
  Machine::cursor_type_set(cursor_type);
  screen_changed();
}

bool LinuxMachine::do_display_mode_set(DisplayMode mode) {
  const bool switched = mode != DisplayMode::graphics_640x200 && display_mode_switch(mode);
  impl_->devices->display_mode_traced(static_cast<std::uint8_t>(mode), switched);
  return switched;
}

bool LinuxMachine::display_mode_switch(DisplayMode mode) {
  const bool was_shown = program_screen_shown();
  if (!Machine::do_display_mode_set(mode)) return false;
  const bool shown = program_screen_shown();
  if (was_shown && !shown) impl_->ask(Impl::Request::release);
  if (!was_shown && shown) impl_->ask(Impl::Request::take);
  return true;
}

void LinuxMachine::console_beep() {
  impl_->beep_pending.store(true);
  impl_->wake();
}

Nanoseconds LinuxMachine::now() const { return impl_->now(); }

void LinuxMachine::do_wait_until(Nanoseconds deadline) {
  if (shutdown_requested()) throw ShutdownRequested();
  Impl& i = *impl_;
  i.waiter.wait_until(i.clock_start + deadline, [this] { return shutdown_requested(); });
  if (shutdown_requested()) throw ShutdownRequested();
}

void LinuxMachine::do_idle_wait() {
  if (shutdown_requested()) throw ShutdownRequested();
  Impl& i = *impl_;
  {
    // An interrupt since the last idle wait ended may have come after the
    // caller looked: then the caller looks again at once.
    std::unique_lock lock(i.idle_mutex);
    if (i.interrupts == i.interrupts_seen) {
      i.idle_cv.wait_for(lock, std::chrono::nanoseconds(idle_wait_limit),
                         [&i] { return i.interrupts != i.interrupts_seen; });
    }
    i.interrupts_seen = i.interrupts;
  }
  if (shutdown_requested()) throw ShutdownRequested();
}

void LinuxMachine::interrupt_delivered() {
  Impl& i = *impl_;
  {
    std::lock_guard lock(i.idle_mutex);
    ++i.interrupts;
  }
  i.idle_cv.notify_all();
}

void LinuxMachine::screen_changed() {
  if (!impl_->dirty.exchange(true)) impl_->wake();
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
  Impl& i = *impl_;
  const bool had_screen = program_screen_shown();
  i.interpreter_running.store(true);
  if (had_screen) i.ask(Impl::Request::release);

  const char* shell = std::getenv("SHELL");
  if (shell == nullptr || *shell == '\0') shell = "/bin/sh";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_adddup2(&files, i.tty_fd, standard);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::string shell_name(shell);
  char* arguments[] = {shell_name.data(), nullptr};
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, shell, &files, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);

  int status = -1;
  if (spawned == 0) {
    // While the terminal is the interpreter's, Ctrl-C and Ctrl-\ are meant
    // for it; the program, in the same process group, ignores them (the
    // child starts with every signal at its default).
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    struct sigaction interrupt_before {};
    struct sigaction quit_before {};
    sigaction(SIGINT, &ignored, &interrupt_before);
    sigaction(SIGQUIT, &ignored, &quit_before);
    int wait_status = 0;
    pid_t r;
    do {
      r = waitpid(child, &wait_status, 0);
    } while (r < 0 && errno == EINTR);
    sigaction(SIGINT, &interrupt_before, nullptr);
    sigaction(SIGQUIT, &quit_before, nullptr);
    if (r == child && WIFEXITED(wait_status)) status = WEXITSTATUS(wait_status);
    if (r == child && WIFSIGNALED(wait_status)) status = 128 + WTERMSIG(wait_status);
  }
  // An interactive shell may have left another process group in the
  // foreground; take the terminal back for this one.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction previous {};
  sigaction(SIGTTOU, &ignore, &previous);
  tcsetpgrp(i.tty_fd, getpgrp());
  sigaction(SIGTTOU, &previous, nullptr);

  if (had_screen) i.ask(Impl::Request::take);
  i.interpreter_ended.store(i.now());
  i.interpreter_running.store(false);
  return status;
}

void LinuxMachine::process_output_write(std::string_view text) { write_fully(STDOUT_FILENO, text); }

void LinuxMachine::programming_error(const std::string& message) {
  terminal_rescue_run();
  const std::string line = "beeplo: internal error: " + message + "\n";
  write_fully(STDERR_FILENO, line);
  std::abort();
}

}  // namespace beeplo::platform
