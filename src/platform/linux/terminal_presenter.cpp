#include "platform/linux/terminal_presenter.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/cp437.h"
#include "platform/linux/cell_style.h"
#include "platform/linux/precise_wait.h"
#include "platform/linux/terminal_rescue.h"

namespace beeplo::platform {

namespace {

// At most about 60 frames a second: the changes between two frames are
// drawn together, and a change is drawn at the latest one interval after the
// frame before it (at once after a quiet spell).
constexpr Nanoseconds frame_interval = 1'000'000'000 / 60;
// How long after a frame the presenter goes on looking for changes by
// itself before it sleeps until woken: longer than the sender's pause
// between two echoed characters down to 6 wpm, so that sending makes no
// system call to wake it.
constexpr Nanoseconds linger = 3'000'000'000;
// How long the graphics page may stay unchanged before the presenter stops
// looking at it until the program changes it.
constexpr Nanoseconds graphics_linger = 1'000'000'000;

// DECSCUSR: blinking block, blinking underline, and the terminal's own shape.
constexpr const char* cursor_shape_block = "\x1b[1 q";
constexpr const char* cursor_shape_underline = "\x1b[3 q";
constexpr const char* cursor_shape_default = "\x1b[0 q";

// The terminal's primary device attributes (the reply tells sixel graphics),
// and for a sixel terminal its cell size in pixels and the largest image.
constexpr const char* device_attributes_query = "\x1b[c";
constexpr const char* cell_size_query = "\x1b[16t";
constexpr const char* sixel_geometry_query = "\x1b[?2;1S";
// Sixel display mode off again, for the rescue.
constexpr const char* sixel_display_mode_off = "\x1b[?80l";

// How long the rendering waits for the terminal's replies.
constexpr auto attributes_wait = std::chrono::milliseconds(1000);
constexpr auto sixel_replies_wait = std::chrono::milliseconds(500);

// The progressive keyboard protocol: its flags pushed on the terminal's
// stack (of the alternate screen, where the program is), asked back, set
// again in place, and popped; focus reports.
const std::string keyboard_push = "\x1b[>" + std::to_string(keyboard_protocol_flags) + "u";
constexpr const char* keyboard_query = "\x1b[?u";
const std::string keyboard_set = "\x1b[=" + std::to_string(keyboard_protocol_flags) + ";1u";
constexpr const char* keyboard_pop = "\x1b[<u";
constexpr const char* focus_reports_on = "\x1b[?1004h";
constexpr const char* focus_reports_off = "\x1b[?1004l";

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

}  // namespace

// The presenter thread's own state: the ncurses screen and what it shows.
class TerminalPresenter::Screen {
 public:
  explicit Screen(TerminalPresenter& presenter)
      : p_(presenter),
        fd_(presenter.terminal_.fd()),
        mouse_(presenter.options_.mouse),
        keyboard_(presenter.options_.keyboard),
        graphics_(presenter.machine_.graphics_page(), fd_) {}

  // Takes the terminal and draws the first frame; throws when the terminal
  // cannot be used (then it is as it was).
  void start() {
    try {
      terminal_start();
      frame();
      queries_send();
    } catch (...) {
      terminal_end();
      throw;
    }
  }

  // Draws and runs requests until asked to stop; then gives the terminal
  // back.
  void run() {
    for (;;) {
      // Nothing to draw and no graphics page to look at: asleep until a
      // change, a request or a signal.
      const Nanoseconds t = monotonic_ns();
      Nanoseconds next = -1;
      const auto sooner = [&next](Nanoseconds at) { next = next < 0 ? at : std::min(next, at); };
      if (taken_ && (p_.dirty_.load() || resize_pending_)) {
        sooner(last_frame_ + frame_interval);
      } else if (taken_ && t < last_frame_ + linger) {
        // Soon after a frame the next change is looked for once a frame,
        // without being woken.
        sooner(t + frame_interval);
      }
      bool graphics_slept = false;
      if (taken_ && graphics_.shown()) {
        if (t < last_graphics_change_ + graphics_linger) {
          sooner(last_look_ + graphics_.interval());
        } else {
          // The page stayed as it was: no more looks until the program
          // changes it (graphics_changed). A change that came before the
          // mark was set is seen now.
          p_.graphics_asleep_.store(true);
          std::atomic_thread_fence(std::memory_order_seq_cst);
          if (p_.machine_.graphics_page().changed()) {
            p_.graphics_asleep_.store(false);
            last_graphics_change_ = t;
            sooner(t);
          } else {
            graphics_slept = true;
          }
        }
      }
      timespec wait{};
      const timespec* timeout = nullptr;
      if (next >= 0) {
        const Nanoseconds left = std::max<Nanoseconds>(next - t, 0);
        wait = {left / 1'000'000'000, left % 1'000'000'000};
        timeout = &wait;
      } else {
        // Asleep from here on: a change wakes the presenter. One that came
        // before the mark was set is seen now.
        p_.asleep_.store(true);
        if (taken_ && p_.dirty_.load()) {
          p_.asleep_.store(false);
          continue;
        }
      }
      std::array<pollfd, 2> fds{};
      fds[0] = {p_.wake_.fd(), POLLIN, 0};
      fds[1] = {p_.signal_fd_, POLLIN, 0};
      const int ready = ppoll(fds.data(), fds.size(), timeout, nullptr);
      p_.asleep_.store(false);
      // Woken for the page (or otherwise): looked at now.
      if (graphics_slept &&
          (!p_.graphics_asleep_.exchange(false) || p_.machine_.graphics_page().changed())) {
        last_graphics_change_ = monotonic_ns();
        last_look_ = 0;
      }
      if (ready < 0 && errno != EINTR && errno != EAGAIN) break;
      if (fds[1].revents != 0) signals_read();
      if (fds[0].revents != 0 && !requests_run()) break;
      const Nanoseconds now = monotonic_ns();
      const bool due = now >= last_frame_ + frame_interval;
      if (taken_ && (p_.dirty_.load() || resize_pending_) && due) {
        frame();
      } else if (taken_ && graphics_.shown() && now >= last_look_ + graphics_.interval()) {
        // The graphics page is looked at a few times a second while it
        // changes: the program stores into it between its samples and
        // wakes nobody (but the first store after the presenter slept).
        last_look_ = now;
        if (p_.machine_.graphics_page().changed()) {
          last_graphics_change_ = now;
          frame();
        }
      }
    }
    terminal_end();
  }

 private:
  void terminal_start() {
    for (FILE** stream : {&screen_out_, &screen_in_}) {
      const int copy = fcntl(fd_, F_DUPFD_CLOEXEC, 3);
      if (copy >= 0) *stream = fdopen(copy, stream == &screen_out_ ? "w" : "r");
      if (*stream != nullptr) continue;
      const int error = errno;
      if (copy >= 0) close(copy);
      if (error == EMFILE || error == ENFILE || error == ENOMEM) {
        start_failure_throw("the terminal", error);
      }
      throw std::runtime_error("cannot open the terminal");
    }
    // The terminal type is looked up before the screen is made: a failed
    // newterm leaves memory behind that nothing can release.
    const char* name = std::getenv("TERM");
    if (name == nullptr || *name == '\0') throw std::runtime_error("TERM is not set");
    int lookup = 0;
    if (setupterm(name, fileno(screen_out_), &lookup) != OK) {
      throw std::runtime_error(std::string("unknown terminal type '") + name + "'");
    }
    del_curterm(cur_term);
    use_env(TRUE);
    use_tioctl(TRUE);
    screen_ = newterm(nullptr, screen_out_, screen_in_);
    if (screen_ == nullptr) {
      throw std::runtime_error(std::string("unknown terminal type '") + name + "'");
    }
    set_term(screen_);
    if (terminfo_string("cup").empty()) {
      throw std::runtime_error(std::string("the terminal type '") + name +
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
      depth_ = colour_depth(true, COLORS, COLOR_PAIRS);
      for (const ColourPair& c : colour_pairs(depth_))
        init_pair(c.pair, c.foreground, c.background);
    }
    shape_settable_ = !terminfo_string("Ss").empty();
    cursor_hideable_ = !terminfo_string("civis").empty();
    // The keyboard's modes first: a terminal keeps them for each screen.
    leave_sequence_ = std::string(keyboard_ ? keyboard_modes_off() : "") +
                      std::string(mouse_ ? mouse_reports_off : "") + terminfo_string("sgr0") +
                      terminfo_string("cnorm") + (shape_settable_ ? cursor_shape_default : "") +
                      sixel_display_mode_off + terminfo_string("rmcup");
    taken_ = true;
    terminal_rescue_arm(fd_, p_.terminal_.settings_at_start(), leave_sequence_);
    if (mouse_) write_fully(fd_, mouse_reports_on);
    redraw_all_ = true;
  }

  // The queries of the start, once the first frame has put the terminal on
  // the alternate screen: the keyboard protocol (pushed, then asked back)
  // and the device attributes, which every terminal answers, so that a
  // terminal that says nothing of the protocol before them does not speak
  // it.
  void queries_send() {
    {
      const std::lock_guard lock(p_.reports_mutex_);
      p_.reports_.attributes_asked = Clock::now();
    }
    if (keyboard_) write_fully(fd_, keyboard_modes_on() + keyboard_query);
    write_fully(fd_, device_attributes_query);
  }

  static std::string keyboard_modes_on() { return keyboard_push + focus_reports_on; }
  static std::string keyboard_modes_off() { return std::string(focus_reports_off) + keyboard_pop; }

  void terminal_release() {
    if (!taken_) return;
    if (graphics_.shown()) graphics_.end();
    // Still on the alternate screen, whose keyboard modes they are.
    if (keyboard_) write_fully(fd_, keyboard_modes_off());
    curs_set(1);
    endwin();
    if (shape_settable_) write_fully(fd_, cursor_shape_default);
    if (mouse_) write_fully(fd_, mouse_reports_off);
    p_.terminal_.settings_restore();
    terminal_rescue_disarm();
    taken_ = false;
    cursor_shown_ = -1;
    shape_shown_ = nullptr;
  }

  void terminal_take() {
    if (taken_ || screen_ == nullptr) return;
    terminal_rescue_arm(fd_, p_.terminal_.settings_at_start(), leave_sequence_);
    taken_ = true;
    reset_prog_mode();
    if (mouse_) write_fully(fd_, mouse_reports_on);
    resize_pending_ = true;
    redraw_all_ = true;
  }

  void terminal_end() {
    terminal_release();
    if (screen_ != nullptr) {
      if (isendwin() == FALSE) endwin();
      delscreen(screen_);
      screen_ = nullptr;
    }
    // Whatever happened on the way, the settings found at start.
    p_.terminal_.settings_restore();
    if (screen_out_ != nullptr) std::fclose(screen_out_);
    if (screen_in_ != nullptr) std::fclose(screen_in_);
    screen_out_ = screen_in_ = nullptr;
  }

  void size_follow() {
    resize_pending_ = false;
    winsize size{};
    if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      resizeterm(size.ws_row, size.ws_col);
    }
    redraw_all_ = true;
    if (graphics_.rendering() == GraphicsRendering::sixel) {
      // A new font comes as a resize: the cell may have changed.
      write_fully(fd_, cell_size_query);
      graphics_.cell_set(sixel_cell());
    }
  }

  // The cell of the sixel image, from what the terminal reported.
  SixelCell sixel_cell() {
    winsize size{};
    if (ioctl(fd_, TIOCGWINSZ, &size) != 0) size = {};
    const std::lock_guard lock(p_.reports_mutex_);
    return sixel_cell_choose(p_.reports_.cell, size.ws_xpixel, size.ws_ypixel, size.ws_col,
                             size.ws_row, p_.reports_.largest_image);
  }

  // The terminal's replies came: a sixel terminal is asked for its cell
  // and largest image; a new cell is followed.
  void reports_follow() {
    bool ask = false;
    {
      const std::lock_guard lock(p_.reports_mutex_);
      if (p_.reports_.sixel && !p_.reports_.sixel_queries_sent) {
        p_.reports_.sixel_queries_sent = true;
        p_.reports_.sixel_asked = Clock::now();
        ask = true;
      }
    }
    if (ask && taken_) {
      write_fully(fd_, std::string(cell_size_query) + sixel_geometry_query);
    }
    if (graphics_.rendering() == GraphicsRendering::sixel) {
      graphics_.cell_set(sixel_cell());
      p_.cell_shown_width_.store(graphics_.cell().width);
      p_.cell_shown_height_.store(graphics_.cell().height);
      if (taken_) frame();
    }
  }

  void cell_draw(int index, Cell cell) {
    const CellStyle style = cell_style(cell.attribute, depth_);
    attr_t attributes = A_NORMAL;
    if (style.bold) attributes |= A_BOLD;
    if (style.reverse) attributes |= A_REVERSE;
    const int row = index / screen_columns;
    const int column = index % screen_columns;
    if (p_.options_.utf8) {
      const wchar_t text[2] = {
          style.blank ? L' ' : static_cast<wchar_t>(cp437_glyph(cell.character)), 0};
      cchar_t c;
      setcchar(&c, text, attributes, style.pair, nullptr);
      mvwadd_wch(stdscr, row, column, &c);
    } else {
      const chtype c = static_cast<chtype>(static_cast<unsigned char>(
                           style.blank ? ' ' : cp437_ascii(cell.character))) |
                       attributes | static_cast<chtype>(COLOR_PAIR(style.pair));
      mvwaddch(stdscr, row, column, c);
    }
  }

  void cursor_visibility(bool visible) {
    if (cursor_shown_ == (visible ? 1 : 0)) return;
    curs_set(visible ? 1 : 0);
    cursor_shown_ = visible ? 1 : 0;
    shape_shown_ = nullptr;  // showing the cursor may have reset its shape
  }

  void frame() {
    last_frame_ = monotonic_ns();
    // An exchange, so that the cells written before the change was marked
    // are seen by the reads below.
    p_.dirty_.exchange(false);
    if (resize_pending_) size_follow();
    if (LINES < screen_rows || COLS < screen_columns) {
      p_.too_small_.store(true);
      small_terminal_frame();
      return;
    }
    if (notice_shown_) {
      notice_shown_ = false;
      redraw_all_ = true;
    }
    if (p_.too_small_.exchange(false)) p_.fits_again();
    if (graphics_.shown()) {
      graphics_page_frame();
    } else {
      text_page_frame();
    }
  }

  // The graphics page: no cursor, the page's changes (all of it after the
  // screen was erased).
  void graphics_page_frame() {
    last_look_ = monotonic_ns();
    if (redraw_all_) {
      werase(stdscr);
      clearok(curscr, TRUE);
    }
    cursor_visibility(false);
    if (!cursor_hideable_) wmove(stdscr, screen_rows - 1, screen_columns - 1);
    graphics_.frame(redraw_all_);
    redraw_all_ = false;
  }

  // A terminal smaller than the screen shows a notice instead.
  void small_terminal_frame() {
    if (redraw_all_ || !notice_shown_) {
      werase(stdscr);
      for (std::size_t i = 0; i < small_terminal_notice.size(); ++i) {
        mvwaddnstr(stdscr, static_cast<int>(i), 0, small_terminal_notice[i], COLS);
      }
      notice_shown_ = true;
      redraw_all_ = false;
    }
    cursor_visibility(false);
    wnoutrefresh(stdscr);
    doupdate();
  }

  // The cells that changed since they were drawn, and the hardware cursor.
  void text_page_frame() {
    const Machine& machine = p_.machine_;
    if (redraw_all_) {
      werase(stdscr);
      clearok(curscr, TRUE);
    }
    for (int i = 0; i < screen_cell_count; ++i) {
      const Cell cell = machine.cell_read(i);
      if (redraw_all_ || cell != shown_[static_cast<std::size_t>(i)]) {
        cell_draw(i, cell);
        shown_[static_cast<std::size_t>(i)] = cell;
      }
    }
    redraw_all_ = false;
    const std::uint16_t type = machine.cursor_type();
    const int row = machine.cursor_row();
    const int column = machine.cursor_column();
    const bool visible = (type & cursor_type_hidden) == 0 && row >= 0 && row < screen_rows &&
                         column >= 0 && column < screen_columns;
    if (visible) {
      wmove(stdscr, row, column);
    } else if (!cursor_hideable_) {
      // A terminal that cannot hide its cursor gets it out of the way.
      wmove(stdscr, screen_rows - 1, screen_columns - 1);
    }
    wnoutrefresh(stdscr);
    cursor_visibility(visible);
    doupdate();
    if (visible && shape_settable_) {
      const int start_line = (type >> 8) & 0x1F;
      const char* shape = start_line <= 3 ? cursor_shape_block : cursor_shape_underline;
      if (shape != shape_shown_) {
        write_fully(fd_, shape);
        shape_shown_ = shape;
      }
    }
  }

  void signals_read() {
    std::array<std::uint8_t, 64> numbers{};
    const ssize_t n = read(p_.signal_fd_, numbers.data(), numbers.size());
    for (ssize_t i = 0; i < n; ++i) {
      const int s = numbers[static_cast<std::size_t>(i)];
      if (s == SIGWINCH) {
        resize_pending_ = true;
        p_.dirty_.store(true);
      } else if (s == SIGCONT && taken_) {
        // Whoever had the terminal while this process was stopped may have
        // changed its modes: set them again and draw everything. (The
        // keyboard's flags are set in place: a push would grow the stack.)
        reset_prog_mode();
        if (mouse_) write_fully(fd_, mouse_reports_on);
        if (keyboard_) write_fully(fd_, keyboard_set + focus_reports_on);
        resize_pending_ = true;
        redraw_all_ = true;
        cursor_shown_ = -1;
        shape_shown_ = nullptr;
        p_.dirty_.store(true);
      }
    }
  }

  // Runs what was asked; false once asked to stop.
  bool requests_run() {
    p_.wake_.clear();
    if (p_.beep_pending_.exchange(false) && taken_) ::beep();
    if (p_.reports_pending_.exchange(false)) reports_follow();
    const Request r = p_.requests_.take();
    if (r == Request::none) return true;
    if (r == Request::release) terminal_release();
    if (r == Request::take) {
      const bool was_taken = taken_;
      terminal_take();
      frame();
      // After the frame, which puts the terminal on the alternate screen.
      if (!was_taken && taken_ && keyboard_) write_fully(fd_, keyboard_modes_on());
    }
    if (r == Request::graphics_show) {
      const GraphicsRendering rendering = p_.rendering_asked_.load();
      const SixelCell cell = rendering == GraphicsRendering::sixel ? sixel_cell() : SixelCell{};
      graphics_.start(rendering, cell, depth_, p_.options_.utf8);
      p_.cell_shown_width_.store(cell.width);
      p_.cell_shown_height_.store(cell.height);
      redraw_all_ = true;
      if (taken_) frame();
    }
    if (r == Request::text_show) {
      if (graphics_.shown()) graphics_.end();
      redraw_all_ = true;
      if (taken_) frame();
    }
    if (r == Request::stop) return false;  // done once the terminal is back
    p_.requests_.done();
    return true;
  }

  TerminalPresenter& p_;
  const int fd_;
  const bool mouse_;
  const bool keyboard_;
  SCREEN* screen_ = nullptr;
  FILE* screen_out_ = nullptr;
  FILE* screen_in_ = nullptr;
  ColourDepth depth_ = ColourDepth::none;
  bool shape_settable_ = false;
  bool cursor_hideable_ = false;
  std::string leave_sequence_;
  bool taken_ = false;
  bool resize_pending_ = false;
  bool redraw_all_ = true;
  bool notice_shown_ = false;
  std::array<Cell, screen_cell_count> shown_{};
  // The cursor as last set on the terminal: -1 not known, 0 hidden, 1 shown.
  int cursor_shown_ = -1;
  const char* shape_shown_ = nullptr;
  Nanoseconds last_frame_ = -frame_interval;
  // The graphics page and when it was last looked at.
  GraphicsView graphics_;
  Nanoseconds last_look_ = 0;
  // When a look last found the graphics page changed.
  Nanoseconds last_graphics_change_ = 0;
};

TerminalPresenter::TerminalPresenter(const Machine& machine, const TerminalDevice& terminal,
                                     int signal_fd, Options options)
    : machine_(machine), terminal_(terminal), signal_fd_(signal_fd), options_(options) {
  std::promise<void> started;
  std::future<void> start = started.get_future();
  thread_ = std::thread(
      [this, started = std::move(started)]() mutable { thread_main(std::move(started)); });
  try {
    start.get();
  } catch (...) {
    thread_.join();
    throw;
  }
}

void TerminalPresenter::fits_again_set(std::function<void()> hook) {
  const std::lock_guard lock(fits_again_mutex_);
  fits_again_ = std::move(hook);
}

void TerminalPresenter::fits_again() {
  const std::lock_guard lock(fits_again_mutex_);
  if (fits_again_) fits_again_();
}

void TerminalPresenter::terminal_reported(const TerminalReport& report) {
  {
    const std::lock_guard lock(reports_mutex_);
    switch (report.kind) {
      case TerminalReport::Kind::device_attributes:
        reports_.attributes_known = true;
        reports_.sixel = report.sixel;
        break;
      case TerminalReport::Kind::cell_size:
        reports_.cell_known = true;
        reports_.cell = {report.width, report.height};
        break;
      case TerminalReport::Kind::graphics_geometry:
        reports_.largest_image = {report.width, report.height};
        break;
      case TerminalReport::Kind::keyboard_flags:
        // Only the answer to the query counts, which comes before the
        // device attributes.
        if (!reports_.attributes_known) reports_.keyboard_flags = report.flags;
        break;
    }
  }
  reports_changed_.notify_all();
  reports_pending_.store(true);
  wake_.wake();
}

std::optional<int> TerminalPresenter::keyboard_protocol() {
  std::unique_lock lock(reports_mutex_);
  reports_changed_.wait_until(lock, reports_.attributes_asked + attributes_wait,
                              [this] { return reports_.attributes_known; });
  return reports_.keyboard_flags;
}

GraphicsRendering TerminalPresenter::graphics_rendering() {
  std::unique_lock lock(reports_mutex_);
  reports_changed_.wait_until(lock, reports_.attributes_asked + attributes_wait,
                              [this] { return reports_.attributes_known; });
  if (reports_.sixel) {
    // The cell size comes soon after, or never (a terminal that keeps it
    // to itself): then the window's pixels tell it.
    const auto deadline = reports_.sixel_queries_sent ? reports_.sixel_asked + sixel_replies_wait
                                                      : Clock::now() + sixel_replies_wait;
    reports_changed_.wait_until(lock, deadline, [this] { return reports_.cell_known; });
    return GraphicsRendering::sixel;
  }
  return options_.utf8 ? GraphicsRendering::cells : GraphicsRendering::none;
}

SixelCell TerminalPresenter::graphics_show(GraphicsRendering rendering) {
  rendering_asked_.store(rendering);
  requests_.ask(Request::graphics_show);
  return {cell_shown_width_.load(), cell_shown_height_.load()};
}

TerminalPresenter::~TerminalPresenter() {
  if (thread_.joinable()) {
    requests_.ask(Request::stop);
    thread_.join();
  }
}

void TerminalPresenter::thread_main(std::promise<void> started) {
  // Named, so that a benchmark finds its share of the process's time.
  pthread_setname_np(pthread_self(), "presenter");
  Screen screen(*this);
  try {
    screen.start();
  } catch (...) {
    requests_.close();
    started.set_exception(std::current_exception());
    return;
  }
  started.set_value();
  screen.run();
  requests_.close();
}

}  // namespace beeplo::platform
