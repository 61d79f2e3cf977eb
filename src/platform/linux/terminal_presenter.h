// The terminal presenter: the thread that owns the terminal's screen and
// makes every ncurses call.
//
// It shows the machine's text page: the 2000 cells, drawn where they changed
// since the last frame, and the hardware cursor. (The graphics page comes
// with the telegraph recorder and will be drawn here too.) It takes the
// terminal when it starts and gives it back as it found it when asked and
// when it ends; SIGWINCH and SIGCONT reach it through its signal
// descriptor.
//
// What the presenter thread alone touches is the state of its
// TerminalPresenter::Screen, which lives on that thread; the public
// functions below are all that other threads do with it.
#pragma once

#include <atomic>
#include <future>
#include <thread>

#include "platform/linux/descriptors.h"
#include "platform/linux/terminal_device.h"
#include "platform/linux/thread_requests.h"
#include "platform/machine.h"

namespace beeplo::platform {

class TerminalPresenter {
 public:
  struct Options {
    // Draw Unicode glyphs (a UTF-8 locale), else ASCII stand-ins.
    bool utf8 = true;
    // Ask the terminal for mouse reports (a port is the mouse key).
    bool mouse = false;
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
  // The cells or the cursor changed: a frame follows.
  void changed() {
    if (!dirty_.exchange(true)) wake_.wake();
  }
  void beep() {
    beep_pending_.store(true);
    wake_.wake();
  }

  // ---- The program's thread; each returns once the presenter has done it.
  // Gives the terminal back as it was found (main screen, cursor, settings).
  void release() { requests_.ask(Request::release); }
  // Takes it again and draws the whole screen.
  void take() { requests_.ask(Request::take); }

 private:
  class Screen;
  enum class Request { none, release, take, stop };

  void thread_main(std::promise<void> started);

  const Machine& machine_;
  const TerminalDevice& terminal_;
  const int signal_fd_;
  const Options options_;
  WakeEvent wake_;
  std::atomic<bool> dirty_{true};
  std::atomic<bool> beep_pending_{false};
  ThreadRequests<Request> requests_{Request::none, wake_};
  std::thread thread_;
};

}  // namespace beeplo::platform
