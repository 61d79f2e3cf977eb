// File descriptors of the Linux machine, each closed by its owner: a plain
// descriptor, an eventfd that wakes a thread's poll, a pipe.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace beeplo::platform {

// A start-up that failed because a limit of the system or the process ran
// out (open files, memory, threads); its message names the limit and how to
// raise it.
class ResourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message for a failure of `what` ("pipe", "the terminal") with an
// errno value; a ResourceError's for EMFILE, ENFILE, ENOMEM and EAGAIN.
std::string start_failure_text(std::string_view what, int error_number);
// Throws ResourceError for those errno values, std::runtime_error for
// others.
[[noreturn]] void start_failure_throw(std::string_view what, int error_number);

// Owns one descriptor and closes it (-1: none).
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  // Closes the descriptor held, then holds `fd`.
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// A thread's wake-up: written by any thread, polled and read by its owner.
// Never blocks.
class WakeEvent {
 public:
  // ResourceError or std::runtime_error when no eventfd can be made.
  WakeEvent();
  int fd() const { return fd_.get(); }
  void wake() const;
  // Reads the wake-ups that came, so that the next poll waits again.
  void clear() const;

 private:
  UniqueFd fd_;
};

// A pipe whose ends do not block and are not inherited by children.
struct Pipe {
  // ResourceError or std::runtime_error when no pipe can be made.
  Pipe();
  UniqueFd read_end;
  UniqueFd write_end;
};

// Writes all of text, going on after interrupted and partial writes; gives
// up on an error.
void write_fully(int fd, std::string_view text);

}  // namespace beeplo::platform
