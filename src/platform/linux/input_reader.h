// The input reader: the thread that reads the terminal while the program
// has it, decodes what it reads into PC key presses (terminal_input.h) and
// delivers each as a keyboard interrupt. Input waits, it is never dropped:
// a key is delivered only while the keyboard buffer has room for it, and
// while keys wait for room the terminal is not read, so a paste of any
// length arrives whole and in order (what follows stays in the terminal).
//
// What the reader thread alone touches (the decoder and what it holds back)
// is the state of its InputReader::Decoding, which lives on that thread; the
// public functions below are all that other threads do with it.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "platform/linux/descriptors.h"
#include "platform/linux/terminal_input.h"
#include "platform/linux/thread_requests.h"
#include "platform/machine.h"

namespace beeplo::platform {

class InputReader {
 public:
  // What the reader calls, on its own thread.
  struct Handlers {
    // A key press: delivered as a keyboard interrupt.
    std::function<void(const KeyEvent&)> key;
    // The terminal's left mouse button went down (true) or up.
    std::function<void(bool)> mouse_button;
    // The terminal has gone away (its input ended).
    std::function<void()> terminal_lost;
    // The terminal replied to one of the presenter's queries.
    std::function<void(const TerminalReport&)> report;
    // A keying key of the keyboard protocol went down (true) or up.
    std::function<void(std::uint32_t, bool)> keying_key = {};
    // The right mouse button went down or up (a paddle's second lever).
    std::function<void(bool)> mouse_right_button = {};
    // Whether a key can be delivered now (the keyboard buffer has room);
    // none: always.
    std::function<bool()> key_room = {};
  };
  // Starts the reader thread, reading `terminal_fd` at once (the terminal
  // has been taken). `keying_keys`: the keys of the keyboard protocol that
  // key (the key line device `keyboard`), by number; they never reach the
  // keyboard.
  InputReader(int terminal_fd, Handlers handlers, std::vector<std::uint32_t> keying_keys = {});
  ~InputReader();
  InputReader(const InputReader&) = delete;
  InputReader& operator=(const InputReader&) = delete;

  // ---- The program's thread; each returns once the reader has done it.
  // Stops reading while someone else has the terminal: what is held back
  // of an unfinished sequence is dropped, and the mouse button and the
  // keying keys count as up (their releases would not be seen).
  void pause() { requests_.ask(Request::pause); }
  void resume() { requests_.ask(Request::resume); }

  // ---- Any thread: the keyboard buffer has room again (keys were taken).
  void room_made() const { wake_.wake(); }

 private:
  class Decoding;
  enum class Request { none, pause, resume, stop };

  void thread_main();

  const int terminal_fd_;
  const Handlers handlers_;
  const std::vector<std::uint32_t> keying_keys_;
  WakeEvent wake_;
  ThreadRequests<Request> requests_{Request::none, wake_};
  std::thread thread_;
};

}  // namespace beeplo::platform
