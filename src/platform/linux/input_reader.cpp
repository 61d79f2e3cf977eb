/*
 * Runs one thread that polls the terminal and a wake descriptor, decodes the bytes read and calls
 * the handlers with the results. Keys pass through a queue that empties only while key_room allows
 * it; mouse, keying and report events are delivered at once. Other threads act on the reader by
 * posting a request or waking the poll, so the decoder is touched on this thread alone.
 */
#include "platform/linux/input_reader.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <vector>

#include "platform/linux/precise_wait.h"
#include "platform/linux/terminal_input.h"

namespace beeplo::platform {

namespace {

// An Esc with nothing after it for this long is the Esc key.
constexpr Nanoseconds escape_delay = 50'000'000;

}  // namespace

// The reader thread's own state: the decoder and whether it reads.
class InputReader::Decoding {
 public:
  explicit Decoding(InputReader& reader) : r_(reader), decoder_(reader.keying_keys_) {}

  void run() {
    for (;;) {
      int timeout_ms = -1;
      if (decoder_.holding()) {
        const Nanoseconds left =
            std::max<Nanoseconds>(input_last_ + escape_delay - monotonic_ns(), 0);
        // Rounded up to whole milliseconds: 1 ns left waits 1 ms. Rounded down it would be a
        // timeout of 0, and the loop would spin until the delay is over.
        timeout_ms = static_cast<int>((left + 999'999) / 1'000'000);
      }
      std::array<pollfd, 2> fds{};
      fds[0] = {r_.wake_.fd(), POLLIN, 0};
      nfds_t count = 1;
      // Left out of the poll while it must not be read: poll() reports unread input again on every
      // call, so the loop would spin. count stays 1 then, which marks fds[1] as unused.
      if (reading_ && input_open_ && waiting_.empty()) fds[count++] = {r_.terminal_fd_, POLLIN, 0};
      const int ready = poll(fds.data(), count, timeout_ms);
      if (ready < 0 && errno != EINTR && errno != EAGAIN) return;
      if (fds[0].revents != 0 && !requests_run()) return;
      keys_deliver({});  // room may have been made
      if (count > 1 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) input_read();
      // The time is checked afresh, since poll() may have returned early and input_read() may have
      // moved input_last_.
      if (decoder_.holding() && monotonic_ns() >= input_last_ + escape_delay) {
        std::vector<KeyEvent> keys;
        decoder_.time_out(keys);
        keys_deliver(keys);
      }
    }
  }

 private:
  // Delivers the keys after those still waiting, each once the keyboard
  // buffer has room.
  void keys_deliver(const std::vector<KeyEvent>& keys) {
    waiting_.insert(waiting_.end(), keys.begin(), keys.end());
    while (!waiting_.empty() && (!r_.handlers_.key_room || r_.handlers_.key_room())) {
      r_.handlers_.key(waiting_.front());
      waiting_.pop_front();
    }
  }

  void keying_deliver(const std::vector<KeyingEdge>& edges) {
    for (const KeyingEdge& edge : edges) {
      if (r_.handlers_.keying_key) r_.handlers_.keying_key(edge.key, edge.down);
    }
  }

  void input_read() {
    std::array<std::uint8_t, 512> bytes{};
    const ssize_t n = read(r_.terminal_fd_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // End of input or a real error: with input_open_ cleared the terminal is not polled again, so
    // terminal_lost runs once.
    if (n <= 0) {
      input_open_ = false;
      r_.handlers_.terminal_lost();
      return;
    }
    std::vector<KeyEvent> keys;
    std::vector<bool> left_button;
    std::vector<bool> right_button;
    std::vector<TerminalReport> reports;
    std::vector<KeyingEdge> keying;
    decoder_.feed(std::span(bytes.data(), static_cast<std::size_t>(n)), keys, &left_button,
                  &reports, &keying, &right_button);
    input_last_ = monotonic_ns();
    // Order is kept within each kind of event; between kinds, one read is delivered in this fixed
    // order.
    for (const TerminalReport& report : reports) {
      if (r_.handlers_.report) r_.handlers_.report(report);
    }
    for (const bool down : left_button) r_.handlers_.mouse_button(down);
    if (r_.handlers_.mouse_right_button) {
      for (const bool down : right_button) r_.handlers_.mouse_right_button(down);
    }
    keying_deliver(keying);
    keys_deliver(keys);
  }

  // Runs what was asked; false once asked to stop.
  bool requests_run() {
    // Cleared before the request is taken: one posted in between wakes the next poll again,
    // whereas clearing afterwards could swallow its wake-up.
    r_.wake_.clear();
    const Request request = r_.requests_.take();
    if (request == Request::stop) return false;
    if (request == Request::pause) {
      // Keys already in waiting_ are kept and still delivered during the pause as room is made.
      reading_ = false;
      std::vector<KeyEvent> dropped;
      decoder_.time_out(dropped);
      r_.handlers_.mouse_button(false);
      if (r_.handlers_.mouse_right_button) r_.handlers_.mouse_right_button(false);
      std::vector<KeyingEdge> released;
      decoder_.keys_released(released);
      keying_deliver(released);
    }
    if (request == Request::resume) reading_ = true;
    // A wake-up from room_made() carries no request, so there is nothing to report as done.
    if (request != Request::none) r_.requests_.done();
    return true;
  }

  InputReader& r_;
  TerminalInputDecoder decoder_;
  Nanoseconds input_last_ = 0;
  bool reading_ = true;
  // Cleared once the terminal's input has ended.
  bool input_open_ = true;
  // Keys decoded that wait for room in the keyboard buffer, oldest first.
  std::deque<KeyEvent> waiting_;
};

InputReader::InputReader(int terminal_fd, Handlers handlers, std::vector<std::uint32_t> keying_keys)
    : terminal_fd_(terminal_fd),
      handlers_(std::move(handlers)),
      keying_keys_(std::move(keying_keys)) {
  // Started last, when the members that the thread uses have been initialised.
  thread_ = std::thread([this] { thread_main(); });
}

InputReader::~InputReader() {
  requests_.ask(Request::stop);
  thread_.join();
}

void InputReader::thread_main() {
  pthread_setname_np(pthread_self(), "input");
  Decoding decoding(*this);
  decoding.run();
  requests_.close();
}

}  // namespace beeplo::platform
