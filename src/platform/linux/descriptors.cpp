/*
 * Turns errno values into start-up errors a user can act on, and wraps the descriptors that
 * threads wait on. A constructor whose system call fails throws through start_failure_throw, so
 * one that returns leaves its descriptors open. WakeEvent and Pipe hold theirs in UniqueFd, which
 * closes them through reset.
 */
#include "platform/linux/descriptors.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace beeplo::platform {

namespace {

// The same four values have their own case in start_failure_text; change both together, or message
// and exception type disagree.
bool resource_errno(int error_number) {
  return error_number == EMFILE || error_number == ENFILE || error_number == ENOMEM ||
         error_number == EAGAIN;
}

// Reads errno itself, so nothing may come between the failed system call and this call.
[[noreturn]] void cannot_start(const char* what) { start_failure_throw(what, errno); }

}  // namespace

std::string start_failure_text(std::string_view what, int error_number) {
  const std::string start = "cannot start: " + std::string(what) + ": ";
  switch (error_number) {
    case EMFILE: {
      rlimit limit{};
      const std::string count =
          getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
              ? " (" + std::to_string(limit.rlim_cur) + ")"
              : "";
      return start + "too many open files: the limit of open files" + count +
             " is too low; raise it (ulimit -n)";
    }
    case ENFILE:
      return start + "the system has too many open files; close some programs";
    case ENOMEM:
      return start + "out of memory; raise the memory limit (ulimit -v) or close some programs";
    case EAGAIN:
      return start +
             "a thread cannot be made: the limits of processes, memory or stack size are too "
             "low; raise them (ulimit -u, -v, -s)";
    default:
      return start + std::strerror(error_number);
  }
}

void start_failure_throw(std::string_view what, int error_number) {
  const std::string text = start_failure_text(what, error_number);
  if (resource_errno(error_number)) throw ResourceError(text);
  throw std::runtime_error(text);
}

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

WakeEvent::WakeEvent() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (fd_.get() < 0) cannot_start("eventfd");
}

// The result can be ignored: a full counter refuses the write, but the descriptor then polls
// readable anyway.
void WakeEvent::wake() const {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(fd_.get(), &one, sizeof one);
}

// One read takes the whole count and zeroes it, so three calls of wake() need one clear().
void WakeEvent::clear() const {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = read(fd_.get(), &count, sizeof count);
}

Pipe::Pipe() {
  std::array<int, 2> ends{-1, -1};
  if (pipe2(ends.data(), O_NONBLOCK | O_CLOEXEC) != 0) cannot_start("pipe");
  read_end.reset(ends[0]);
  write_end.reset(ends[1]);
}

void write_fully(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    // A full non-blocking descriptor (EAGAIN) ends the loop too, and the rest of the text is
    // dropped.
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace beeplo::platform
