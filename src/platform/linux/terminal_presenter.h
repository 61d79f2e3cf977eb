// The terminal presenter: the thread that owns the terminal's screen and
// makes every ncurses call.
//
// It shows the machine's text page: the 2000 cells, drawn where they changed
// since the last frame, and the hardware cursor; or, in the graphics mode,
// its graphics page (graphics_view.h): as sixel images where the terminal's
// device attributes say it shows sixel graphics, else as character cells
// where the locale is UTF-8. It asks the terminal for its device attributes
// when it takes it, and a sixel terminal for its cell size and the largest
// image it takes; the replies come back through the input reader. It takes
// the terminal when it starts and gives it back as it found it when asked
// and when it ends; SIGWINCH and SIGCONT reach it through its signal
// descriptor.
//
// What the presenter thread alone touches is the state of its
// TerminalPresenter::Screen, which lives on that thread; the public
// functions below are all that other threads do with it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/linux/descriptors.h"
#include "platform/linux/graphics_view.h"
#include "platform/linux/terminal_device.h"
#include "platform/linux/terminal_input.h"
#include "platform/linux/thread_requests.h"
#include "platform/machine.h"

namespace beeplo::platform {

// The flags of the progressive keyboard protocol the presenter asks for:
// escape codes for every key (1, 8), event types (2), alternate keys (4)
// and each key's text (16).
inline constexpr int keyboard_protocol_flags = 31;
// Those without which no release of a key is seen: event types, every key.
inline constexpr int keyboard_protocol_needed = 2 | 8;

class TerminalPresenter {
 public:
  struct Options {
    // Draw Unicode glyphs (a UTF-8 locale), else ASCII stand-ins.
    bool utf8 = true;
    // Ask the terminal for mouse reports (a port is the mouse key).
    bool mouse = false;
    // Ask the terminal for the keyboard protocol with key releases (a port
    // is the keyboard), and for focus reports.
    bool keyboard = false;
  };
  // Starts the presenter thread, which takes the terminal and draws the
  // first frame; returns when it has, or throws what went wrong (the thread
  // has ended then and the terminal is as it was). `signal_fd` gives SIGWINCH
  // and SIGCONT as bytes.
  TerminalPresenter(const Machine& machine, const TerminalDevice& terminal, int signal_fd,
                    Options options);
  // Gives the terminal back, if the presenter still has it, and ends.
  ~TerminalPresenter();
  TerminalPresenter(const TerminalPresenter&) = delete;
  TerminalPresenter& operator=(const TerminalPresenter&) = delete;

  // ---- Any thread; these never wait.
  // The cells or the cursor changed: a frame follows. The presenter looks
  // at the mark by itself for a while after each frame and is woken only
  // once it has gone to sleep, so that the program's timed loops, which
  // write cells between their waits, seldom make a system call there.
  void changed() {
    dirty_.store(true);
    if (asleep_.exchange(false)) wake_.wake();
  }
  // The graphics page changed after the presenter had drawn it: the
  // presenter, which looks at the page a few times a second while it
  // changes, is woken if it went to sleep on a page that stayed as it was.
  void graphics_changed() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (graphics_asleep_.exchange(false)) wake_.wake();
  }
  void beep() {
    beep_pending_.store(true);
    wake_.wake();
  }

  // A reply of the terminal to the presenter's queries (the input reader).
  void terminal_reported(const TerminalReport& report);

  // Whether the terminal is smaller than the screen, so that a notice shows
  // instead of it: keys then wait (the operator cannot see what they do).
  bool too_small() const { return too_small_.load(); }
  // Called on the presenter's thread when the screen fits again after the
  // notice (the waiting keys may go); nullptr: no longer. Returns once no
  // call of the one before runs.
  void fits_again_set(std::function<void()> hook);

  // ---- The program's thread; each returns once the presenter has done it.
  // Gives the terminal back as it was found (main screen, cursor, settings).
  void release() { requests_.ask(Request::release); }
  // Takes it again and draws the whole screen.
  void take() { requests_.ask(Request::take); }
  // The flags of the keyboard protocol in effect (keyboard_protocol_flags
  // asked for), or nothing when the terminal did not answer the protocol's
  // query. Waits for the reply, a second after the start at the most (the
  // terminal answers the device attributes query that follows it in any
  // case). Only with Options::keyboard.
  std::optional<int> keyboard_protocol();

  // How this terminal can show the graphics page: sixel, cells, or not at
  // all (neither sixel nor UTF-8). Waits for the terminal's replies to the
  // queries sent at the start, a second and a half after them at the most.
  GraphicsRendering graphics_rendering();
  // Shows the graphics page in a rendering graphics_rendering() gave; the
  // terminal cell its sixel image is scaled to.
  SixelCell graphics_show(GraphicsRendering rendering);
  // Shows the text page again, drawn whole.
  void text_show() { requests_.ask(Request::text_show); }

 private:
  class Screen;
  enum class Request { none, release, take, graphics_show, text_show, stop };
  using Clock = std::chrono::steady_clock;

  // What the terminal said of itself, and when it was asked.
  struct Reports {
    Clock::time_point attributes_asked{};
    bool attributes_known = false;
    bool sixel = false;
    Clock::time_point sixel_asked{};  // the cell size and the largest image
    bool sixel_queries_sent = false;
    bool cell_known = false;
    SixelCell cell{0, 0};
    SixelCell largest_image{0, 0};
    std::optional<int> keyboard_flags;
  };

  void thread_main(std::promise<void> started);
  void fits_again();

  const Machine& machine_;
  const TerminalDevice& terminal_;
  const int signal_fd_;
  const Options options_;
  WakeEvent wake_;
  std::atomic<bool> dirty_{true};
  // The presenter sleeps until woken (nothing changed for a while).
  std::atomic<bool> asleep_{false};
  // The presenter no longer looks at the graphics page until woken.
  std::atomic<bool> graphics_asleep_{false};
  std::atomic<bool> beep_pending_{false};
  std::atomic<bool> too_small_{false};
  std::mutex fits_again_mutex_;
  std::function<void()> fits_again_;
  std::mutex reports_mutex_;
  std::condition_variable reports_changed_;
  Reports reports_;
  std::atomic<bool> reports_pending_{false};
  std::atomic<GraphicsRendering> rendering_asked_{GraphicsRendering::none};
  std::atomic<int> cell_shown_width_{0};
  std::atomic<int> cell_shown_height_{0};
  ThreadRequests<Request> requests_{Request::none, wake_};
  std::thread thread_;
};

}  // namespace beeplo::platform
