/*
 * Gives the program its key or paddle from a named pipe, an input event device, a serial port or
 * the terminal, all behind ComDevice. Pipe, event and terminal sources are drained by input_take,
 * while a serial port is asked for the state of its lines. With a paddle, PaddleKey wraps such a
 * source, receives its lever states, runs them through the Keyer and publishes the result as a
 * modem status. A pipe, event device or port that goes away reads as absent until it can be opened
 * again. com_device_open picks and builds the combination.
 */
#include "platform/linux/com_devices.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/major.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/linux/precise_wait.h"

namespace beeplo::platform {

ComDevice::~ComDevice() = default;
LeverSink::~LeverSink() = default;

// ---- Named pipe.

std::unique_ptr<FifoKey> FifoKey::open(const std::string& path, std::string& error) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    // Only a missing name has a pipe made for it, open to the user alone; pipe_open checks what an
    // existing name is.
    if (errno != ENOENT || ::mkfifo(path.c_str(), 0600) != 0) {
      error = "cannot make the named pipe " + path + ": " + std::strerror(errno);
      return nullptr;
    }
  }
  std::unique_ptr<FifoKey> key(new FifoKey(path));
  if (!key->pipe_open(error)) return nullptr;
  return key;
}

bool FifoKey::pipe_open(std::string& error) {
  struct stat info {};
  if (::stat(path_.c_str(), &info) != 0) {
    error = "cannot open the named pipe " + path_ + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISFIFO(info.st_mode)) {
    error = path_ + " is not a named pipe";
    return false;
  }
  const int read_fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (read_fd < 0) {
    error = "cannot open the named pipe " + path_ + ": " + std::strerror(errno);
    return false;
  }
  // With a reader open, opening the write end does not block.
  const int write_fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat opened {};
  if (write_fd < 0 || ::fstat(read_fd, &opened) != 0) {
    error = "cannot open the named pipe " + path_ + ": " + std::strerror(errno);
    if (write_fd >= 0) ::close(write_fd);
    ::close(read_fd);
    return false;
  }
  // The object keeps a write end of its own, so when an outside writer closes the pipe, reads
  // report no data instead of end of file. Device and inode come from the open descriptor, for
  // input_check to compare with the name later.
  read_fd_ = read_fd;
  write_fd_ = write_fd;
  device_ = opened.st_dev;
  inode_ = opened.st_ino;
  changing(0);
  queued_.clear();
  // Bit 0 is the key, the bits above it count publications. A reopened pipe starts with the key up
  // and a new count: state 5 (count 2, down) becomes 7 with bit 0 cleared, so 6 (count 3, up).
  state_.store((state_.load(std::memory_order_relaxed) + 2) & ~1U, std::memory_order_release);
  present_.store(true, std::memory_order_release);
  changed();
  if (levers_) levers_->levers_present(true);
  watch_start();
  return true;
}

// The folder is watched and not the pipe, because the name may go away and come back as another
// pipe. For "/tmp/key" the folder is "/tmp", for "/key" it is "/", and for a bare "key" it is ".".
// A failure leaves watch_fd_ at -1, and the next successful pipe_open tries again.
void FifoKey::watch_start() {
  if (watch_fd_ >= 0) return;
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return;
  const std::size_t slash = path_.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : path_.substr(0, slash == 0 ? 1 : slash);
  // The folder's names, and the folder itself going away.
  if (::inotify_add_watch(fd, folder.c_str(),
                          IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                              IN_MOVE_SELF | IN_ONLYDIR) < 0) {
    ::close(fd);
    return;
  }
  watch_fd_ = fd;
}

void FifoKey::watch_stop() {
  if (watch_fd_ >= 0) ::close(watch_fd_);
  watch_fd_ = -1;
}

bool FifoKey::watch_take() {
  if (watch_fd_ < 0) return false;
  const std::size_t slash = path_.find_last_of('/');
  const char* name = path_.c_str() + (slash == std::string::npos ? 0 : slash + 1);
  alignas(inotify_event) std::array<char, 4096> bytes{};
  bool look = false;
  bool lost = false;
  for (;;) {
    const ssize_t n = ::read(watch_fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      lost = lost || (n < 0 && errno != EAGAIN);
      break;
    }
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event event{};
      std::memcpy(&event, bytes.data() + at, sizeof event);
      const char* event_name = bytes.data() + at + sizeof(inotify_event);
      if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW)) != 0) {
        look = true;
        // An overflow loses events but leaves the watch working, so it asks only for a look; the
        // other three mean that the watch has ended or that its folder has moved.
        lost = lost || (event.mask & IN_Q_OVERFLOW) == 0;
      } else if (event.len > 0 && std::strcmp(name, event_name) == 0) {
        look = true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
  // A folder that went away or moved no longer tells of the name: looked
  // at a few times a second again, and watched anew once a pipe opens.
  if (lost) watch_stop();
  return look;
}

// On a pipe that is already closed this tells nobody anything, as was_present is false. changing()
// comes before the new state is stored and changed() after it, the same order as in state_publish.
void FifoKey::pipe_close() {
  const bool was_present = present_.load(std::memory_order_relaxed);
  if (was_present) changing(modem_status_absent);
  if (levers_ && was_present) levers_->levers_present(false);
  present_.store(false, std::memory_order_release);
  queued_.clear();
  state_.store((state_.load(std::memory_order_relaxed) + 2) & ~1U, std::memory_order_release);
  if (read_fd_ >= 0) ::close(read_fd_);
  if (write_fd_ >= 0) ::close(write_fd_);
  read_fd_ = write_fd_ = -1;
  if (was_present) changed();
}

FifoKey::~FifoKey() {
  listener_set(nullptr);
  pipe_close();
  watch_stop();
}

void FifoKey::input_retry() {
  std::string ignored;
  pipe_open(ignored);
}

void FifoKey::input_check() {
  struct stat info {};
  // Holding the old pipe open keeps its inode number from being used again, so a pipe removed and
  // remade under the same name shows up here as a different one.
  if (::stat(path_.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode) || info.st_dev != device_ ||
      info.st_ino != inode_) {
    pipe_close();  // unplugged: absent until a pipe is there again
  }
}

void FifoKey::input_take() {
  if (read_fd_ < 0) return;
  const Nanoseconds now = monotonic_ns();
  std::array<char, 4096> bytes{};
  for (;;) {
    const ssize_t n = ::read(read_fd_, bytes.data(), bytes.size());
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const char byte = bytes[static_cast<std::size_t>(i)];
      // With a paddle the digit is a bit mask: 1 the first lever, 2 the second, 3 both. The key
      // state kept here follows the first lever alone, so '2' counts as up. Without a paddle only
      // '0' and '1' mean anything; line ends and other bytes are skipped.
      if (levers_ && byte >= '0' && byte <= '3') {
        levers_->levers_changed(static_cast<std::uint8_t>(byte - '0'));
        edge_take(byte == '1' || byte == '3');
      } else if (byte == '1' || byte == '0') {
        edge_take(byte == '1');
      }
    }
    if (static_cast<std::size_t>(n) < bytes.size()) break;
  }
  edges_publish(now);
}

// The queue alternates between down and up, because an edge equal to the last queued one, or to
// the published state when nothing is queued, is dropped.
void FifoKey::edge_take(bool down) {
  const bool last =
      queued_.empty() ? (state_.load(std::memory_order_relaxed) & 1) != 0 : queued_.back();
  if (down == last) return;
  // For example, a full queue that ends in down gets an up: the down is taken off, and the queue
  // ends in the up before it, which is the right last state.
  if (queued_.size() >= queued_most) {
    // The last one queued and this one make a pair that cancels out.
    queued_.pop_back();
    return;
  }
  queued_.push_back(down);
}

// Each state is held until a reader has seen it or held_longest has passed, so a down and an up
// that arrive in one read are not lost to a program that polls. Each turn publishes one edge, and
// the next waits for its own reading, which wake() comes back for.
void FifoKey::edges_publish(Nanoseconds now) {
  while (!queued_.empty()) {
    const std::uint32_t state = state_.load(std::memory_order_relaxed);
    const bool read = seen_.load(std::memory_order_acquire) == state;
    if (!read && now - published_at_ < held_longest) {
      next_look_ = now + look_interval;
      return;
    }
    state_publish(queued_.front(), now);
    queued_.pop_front();
  }
}

void FifoKey::state_publish(bool down, Nanoseconds now) {
  changing(down ? modem_status_cts : 0);
  const std::uint32_t state = state_.load(std::memory_order_relaxed);
  state_.store(((state >> 1) + 1) << 1 | (down ? 1U : 0U), std::memory_order_release);
  changed();
  published_at_ = now;
}

std::optional<ComDevice::Wake> FifoKey::wake_time() const {
  if (queued_.empty()) return std::nullopt;
  return Wake{std::min(next_look_, published_at_ + held_longest), false};
}

void FifoKey::wake(Nanoseconds now) { edges_publish(now); }

// ---- Input event device.

std::string input_open_problem(const std::string& path, int error_number) {
  switch (error_number) {
    case EACCES:
    case EPERM:
      return "cannot open " + path + ": " + std::strerror(error_number) +
             "; reading an input device takes membership of the group input (or a udev rule "
             "that gives the user access to it)";
    case ENOENT:
      return path + " is not there: is the adapter plugged in?";
    case EBUSY:
      return path + " is held by another program";
    default:
      return "cannot open " + path + ": " + std::strerror(error_number);
  }
}

InputKey::InputKey(std::string path, std::optional<std::uint32_t> key, std::string& problem,
                   std::optional<std::uint32_t> second_key)
    : path_(std::move(path)), decoder_(key) {
  // A second key gets a decoder of its own, fed with the same events. A failed opening still
  // leaves a usable object: problem holds the reason, and input_retry can open the device later.
  if (second_key) second_.emplace(second_key);
  problem.clear();
  device_open(problem);
}

void InputKey::levers_tell() {
  if (!levers_) return;
  const std::uint8_t now = levers();
  if (now != levers_told_) levers_->levers_changed(now);
  levers_told_ = now;
}

InputKey::~InputKey() {
  listener_set(nullptr);
  device_close();
}

bool InputKey::device_open(std::string& problem) {
  struct stat status {};
  if (::stat(path_.c_str(), &status) != 0) {
    problem = input_open_problem(path_, errno);
    return false;
  }
  // A named pipe is accepted as well as an event device; it carries the same event records but
  // skips the ioctls.
  const bool input_device = S_ISCHR(status.st_mode) && major(status.st_rdev) == INPUT_MAJOR;
  if (!input_device && !S_ISFIFO(status.st_mode)) {
    problem = path_ + " is not an input event device (such as /dev/input/event5)";
    return false;
  }
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    problem = input_open_problem(path_, errno);
    return false;
  }
  if (input_device) {
    int version = 0;
    // The input major also covers mouse and joystick nodes of other kinds; this request tells an
    // event device from them.
    if (::ioctl(fd, EVIOCGVERSION, &version) != 0) {
      problem = path_ + " is not an input event device (such as /dev/input/event5)";
      ::close(fd);
      return false;
    }
    // Grabbed, its keys reach no other program while this one reads them.
    if (::ioctl(fd, EVIOCGRAB, 1) != 0) {
      problem = input_open_problem(path_, errno);
      ::close(fd);
      return false;
    }
  } else {
    // With a reader open, opening the write end does not block.
    pipe_write_fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  }
  decoder_.reset();
  if (second_) second_->reset();
  fd_ = fd;
  event_device_ = input_device;
  stream_.clear();
  // A key already held when the device opens is down.
  if (event_device_) held_ask();
  status_publish();
  if (levers_) {
    levers_->levers_present(true);
    // Zero first, so that levers_tell reports a lever already held, which levers_present(true)
    // does not do.
    levers_told_ = 0;
    levers_tell();
  }
  return true;
}

void InputKey::held_ask() {
  std::array<std::uint8_t, InputEventDecoder::key_bitmap_bytes> held{};
  if (::ioctl(fd_, EVIOCGKEY(held.size()), held.data()) >= 0) {
    decoder_.held_set(held);
    if (second_) second_->held_set(held);
  }
}

void InputKey::device_close() {
  const bool was_open = fd_ >= 0;
  if (fd_ >= 0) ::close(fd_);  // which ends the grab
  if (pipe_write_fd_ >= 0) ::close(pipe_write_fd_);
  fd_ = pipe_write_fd_ = -1;
  status_publish();
  if (levers_ && was_open) levers_->levers_present(false);
}

void InputKey::input_retry() {
  if (fd_ >= 0) return;
  std::string ignored;
  device_open(ignored);
}

void InputKey::input_take() {
  if (fd_ < 0) return;
  std::array<std::uint8_t, 64 * sizeof(input_event)> bytes{};
  for (;;) {
    const ssize_t n = ::read(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    if (n <= 0) {
      // Unplugged (ENODEV), or another failure: absent until it is back.
      device_close();
      return;
    }
    events_.clear();
    stream_.feed(std::span(bytes.data(), static_cast<std::size_t>(n)), events_);
    for (const input_event& event : events_) {
      decoder_.take(event);
      if (second_) {
        second_->take(event);
        // Told after every event when there are two keys, so the press and the release of a lever
        // within one read both reach the keyer.
        levers_tell();
      }
    }
    // A read that did not fill the buffer has taken what was waiting, which saves a further read
    // that would end in EAGAIN.
    if (static_cast<std::size_t>(n) < bytes.size()) break;
  }
  // Events were lost: the device's own record of its keys covers every
  // event it has made, the lost ones included. (A pipe cannot be asked:
  // its keys count as up from the end of the lost stretch.)
  if (event_device_ && (decoder_.resync_needed() || (second_ && second_->resync_needed()))) {
    held_ask();
  }
  levers_tell();
  status_publish();
}

// ---- Serial device.

SerialCalls::~SerialCalls() = default;

int SerialCalls::open(const std::string& path) {
  // Only a character device can be a serial port; opening anything else
  // (some devices act when they are opened) is not tried.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return -1;
  if (!S_ISCHR(status.st_mode)) {
    errno = ENOTTY;
    return -1;
  }
  // O_NONBLOCK: the open does not wait for carrier; O_NOCTTY: the device
  // does not become the program's controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::isatty(fd) == 0) {
    ::close(fd);
    errno = ENOTTY;
    return -1;
  }
  return fd;
}

// Tests the permissions without opening the device, as opening would raise DTR and RTS. The result
// is an errno value, 0 when reading and writing are allowed; group stays empty when the device's
// group has no name to be found.
int SerialCalls::open_check(const std::string& path, std::string& group) {
  group.clear();
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno;
  if (!S_ISCHR(status.st_mode)) return ENOTTY;
  std::array<char, 4096> buffer{};
  struct group entry {};
  struct group* found = nullptr;
  if (::getgrgid_r(status.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr) {
    group = found->gr_name;
  }
  // With the effective ids and capabilities, as the opening will be.
  return ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

std::string serial_open_problem(const std::string& path, SerialCalls& calls) {
  std::string group;
  switch (const int error = calls.open_check(path, group)) {
    case 0:
      return "";
    case ENOENT:
      return path + " is not there: is the adapter plugged in?";
    case ENOTTY:
      return path + " is not a serial device (such as /dev/ttyUSB0)";
    case EACCES:
    case EPERM:
      // A port whose group is root, or is not known by name, gets dialout in the advice, the usual
      // group of serial ports.
      if (group.empty() || group == "root") group = "dialout";
      return "cannot open " + path + ": " + std::strerror(error) +
             "; using a serial port takes membership of the group " + group +
             " (sudo usermod -aG " + group + " $USER, then log in again)";
    default:
      return "cannot open " + path + ": " + std::strerror(error);
  }
}

bool SerialCalls::modem_bits_get(int fd, int& bits) { return ::ioctl(fd, TIOCMGET, &bits) == 0; }

bool SerialCalls::modem_bits_change(int fd, bool set, int bits) {
  return ::ioctl(fd, set ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

void SerialCalls::close(int fd) { ::close(fd); }

SerialCalls& system_serial_calls() {
  static SerialCalls calls;
  return calls;
}

SerialKey::SerialKey(std::string path, SerialCalls& calls)
    : path_(std::move(path)), calls_(calls) {}

SerialKey::~SerialKey() {
  if (fd_ >= 0) calls_.close(fd_);
}

bool SerialKey::ensure_open(Nanoseconds now) {
  if (fd_ >= 0) return true;
  // A port that failed is tried again only after retry_interval, however often the status is read;
  // tried_ lets the first attempt through whatever the clock says.
  if (tried_ && now < next_try_) return false;
  tried_ = true;
  next_try_ = now + retry_interval;
  fd_ = calls_.open(path_);
  if (fd_ < 0) {
    // errno still belongs to the open above, so nothing that could change it may be called in
    // between.
    denied_.store(errno == EACCES || errno == EPERM, std::memory_order_relaxed);
    return false;
  }
  denied_.store(false, std::memory_order_relaxed);
  // Opening raises DTR and RTS by itself; give them the program's values.
  if (!lines_apply()) {
    fail(now);
    return false;
  }
  return true;
}

bool SerialKey::lines_apply() {
  int on = 0;
  if ((control_ & modem_control_dtr) != 0) on |= TIOCM_DTR;
  if ((control_ & modem_control_rts) != 0) on |= TIOCM_RTS;
  // Each line falls into either on or off: with only DTR wanted, on is DTR and off is RTS, and two
  // requests are made. With both wanted, off is 0 and its request is skipped.
  const int off = (TIOCM_DTR | TIOCM_RTS) & ~on;
  return (on == 0 || calls_.modem_bits_change(fd_, true, on)) &&
         (off == 0 || calls_.modem_bits_change(fd_, false, off));
}

void SerialKey::fail(Nanoseconds now) {
  calls_.close(fd_);
  fd_ = -1;
  next_try_ = now + retry_interval;
}

void SerialKey::modem_control_write(std::uint8_t value, Nanoseconds now) {
  const bool was_open = fd_ >= 0;
  // Kept even when the port is closed, since ensure_open applies it on opening. For the same
  // reason a port opened by this very call needs no second lines_apply.
  control_ = value;
  if (!ensure_open(now)) return;
  if (was_open && !lines_apply()) fail(now);
}

std::uint8_t SerialKey::modem_status_read(Nanoseconds now) {
  if (!ensure_open(now)) return modem_status_absent;
  int bits = 0;
  if (!calls_.modem_bits_get(fd_, bits)) {
    fail(now);
    return modem_status_absent;
  }
  std::uint8_t status = 0;
  if ((bits & TIOCM_CTS) != 0) status |= modem_status_cts;
  if ((bits & TIOCM_DSR) != 0) status |= modem_status_dsr;
  if ((bits & TIOCM_RNG) != 0) status |= 0x40;
  if ((bits & TIOCM_CAR) != 0) status |= 0x80;
  return status;
}

// ---- Levers the terminal reports.

TerminalLevers::TerminalLevers() {
  wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd_ < 0) {
    throw std::runtime_error(std::string("cannot make an eventfd: ") + std::strerror(errno));
  }
}

TerminalLevers::~TerminalLevers() { ::close(wake_fd_); }

// The state is read and stored in two steps, so calls must come from one thread at a time. The
// state and the queue are filled before the descriptor is written, so the side it wakes finds
// them.
void TerminalLevers::set(int lever, bool down) {
  const auto bit = static_cast<std::uint8_t>(lever == 0 ? 1 : 2);
  const std::uint8_t old = levers_now_.load(std::memory_order_relaxed);
  const auto now = static_cast<std::uint8_t>(down ? old | bit : old & ~bit);
  if (now == old) return;
  levers_now_.store(now, std::memory_order_release);
  // A full queue loses the changes between, never the state: the drain
  // takes the state last.
  changes_.push(now);
  const std::uint64_t one = 1;
  while (::write(wake_fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void TerminalLevers::input_take() {
  std::uint64_t count = 0;
  // The counter is cleared before the queue is emptied: a change signalled after this makes the
  // descriptor readable again instead of being left behind.
  while (::read(wake_fd_, &count, sizeof count) < 0 && errno == EINTR) {
  }
  std::optional<std::uint8_t> last;
  while (const std::optional<std::uint8_t> change = changes_.pop()) {
    last = change;
    if (levers_) levers_->levers_changed(*change);
  }
  const std::uint8_t now = levers_now_.load(std::memory_order_acquire);
  // When the two differ, either the queue overflowed or set() stands between its store and its
  // push. In the second case the same state comes again from the queue later, and the keyer finds
  // no new press in it.
  if (levers_ && last && *last != now) levers_->levers_changed(now);
}

// ---- Paddle.

PaddleKey::PaddleKey(std::shared_ptr<ComDevice> source, bool serial, KeyerSettings settings,
                     Hooks hooks)
    : source_(std::move(source)), serial_(serial), keyer_(settings), hooks_(std::move(hooks)) {
  edges_.reserve(16);
  // These sources call back into this object with their lever changes. A serial source has no such
  // call, so wake() polls its lines.
  if (auto* fifo = dynamic_cast<FifoKey*>(source_.get())) {
    fifo->levers_to(this);
    if (fifo->input_descriptor() < 0) levers_present(false);
  } else if (auto* input = dynamic_cast<InputKey*>(source_.get())) {
    input->levers_to(this);
    if (input->input_descriptor() < 0) levers_present(false);
  } else if (auto* terminal = dynamic_cast<TerminalLevers*>(source_.get())) {
    terminal->levers_to(this);
  }
  if (serial_) present_ = false;  // until its lines are read
  publish();
}

PaddleKey::~PaddleKey() {
  // The source is shared and may live longer than this object, so it must drop its pointer to it.
  if (auto* fifo = dynamic_cast<FifoKey*>(source_.get())) fifo->levers_to(nullptr);
  if (auto* input = dynamic_cast<InputKey*>(source_.get())) input->levers_to(nullptr);
  if (auto* terminal = dynamic_cast<TerminalLevers*>(source_.get())) terminal->levers_to(nullptr);
}

void PaddleKey::input_take() {
  source_->input_take();
  publish();
}

std::optional<ComDevice::Wake> PaddleKey::wake_time() const {
  const std::optional<Nanoseconds> element = keyer_.next_deadline();
  // A look at the serial lines comes before an element's end unless the two nearly meet; then one
  // wake at the element's end does both. With an interval of 2 and a look due at 10, an end at 12
  // lets the look go first (10 < 11), while an end at 10.5 is taken itself (10 < 9.5 is false).
  if (serial_ && (!element || next_look_ < *element - serial_look_interval / 2)) {
    return Wake{next_look_, false};
  }
  if (element) return Wake{*element, true};
  return std::nullopt;
}

void PaddleKey::wake(Nanoseconds now) {
  if (serial_ && now >= next_look_) serial_look(now);
  keyer_.send_unit_set(send_unit_.load(std::memory_order_relaxed));
  // Needed after a serial look too, because that reaches the keyer only when the levers have
  // changed.
  keyer_.run_to(now, &edges_);
  publish();
}

void PaddleKey::serial_look(Nanoseconds now) {
  next_look_ = now + serial_look_interval;
  const std::uint8_t control = control_.load(std::memory_order_relaxed);
  if (control != control_applied_) {
    source_->modem_control_write(control, now);
    control_applied_ = control;
  }
  const std::uint8_t status = source_->modem_status_read(now);
  if (status == modem_status_absent) {
    levers_present(false);
    return;
  }
  if (!present_) levers_present(true);
  const auto levers = static_cast<std::uint8_t>(((status & modem_status_cts) != 0 ? 1 : 0) |
                                                ((status & modem_status_dsr) != 0 ? 2 : 0));
  if (levers != levers_) levers_at(now, levers);
}

void PaddleKey::levers_changed(std::uint8_t levers) { levers_at(monotonic_ns(), levers); }

void PaddleKey::levers_at(Nanoseconds now, std::uint8_t levers) {
  levers_ = levers;
  keyer_.send_unit_set(send_unit_.load(std::memory_order_relaxed));
  keyer_.levers_set(now, (levers & 1) != 0, (levers & 2) != 0, &edges_);
  if (hooks_.levers) hooks_.levers(now, levers);
}

void PaddleKey::levers_present(bool present) {
  // The levers are let go first: the keyer would otherwise go on keying a held lever after its
  // source had vanished.
  if (!present && levers_ != 0) levers_at(monotonic_ns(), 0);
  present_ = present;
  publish();
}

// Edges gathered since the last call are told one by one, so a mark that began and ended in
// between is heard although the status ends as it was. The order is the listener, the status, the
// waits, then the output hook.
void PaddleKey::publish() {
  // The listener (the sidetone) hears of every edge, in order, before a
  // reading can see the state they leave.
  const std::uint8_t status = !present_       ? modem_status_absent
                              : keyer_.down() ? modem_status_cts
                                              : 0;
  if (present_) {
    for (const KeyerEdge& e : edges_) changing(e.down ? modem_status_cts : 0);
  }
  const bool edge = !edges_.empty() || status != status_.load(std::memory_order_relaxed);
  // Without edges, or when the port turns absent, nothing above has told the listener of the new
  // status.
  if (status != status_.load(std::memory_order_relaxed) && (edges_.empty() || !present_)) {
    changing(status);
  }
  status_.store(status, std::memory_order_release);
  // The waits at the key hear of it once it can be read.
  if (edge) changed();
  if (edges_.empty()) return;
  const Nanoseconds made = monotonic_ns();
  if (hooks_.output) {
    for (const KeyerEdge& e : edges_) hooks_.output(std::max(made, e.time), e.down);
  }
  edges_.clear();
}

namespace {

// What is said at start of a device that cannot be opened yet.
std::string absent_warning(const std::string& problem) {
  if (problem.empty()) return "";
  return problem + "; it reads as a port that does not answer until it can be opened";
}

}  // namespace

std::shared_ptr<ComDevice> com_device_open(const ComDeviceChoice& choice,
                                           const std::shared_ptr<TerminalKey>& mouse,
                                           std::string& error, std::string& warning,
                                           const std::shared_ptr<TerminalLevers>& mouse_levers,
                                           const KeyerSettings& keyer,
                                           const PaddleKey::Hooks& hooks) {
  // A pipe that cannot be opened gives null and an error; an event device or serial port that
  // cannot be opened is returned all the same, with a warning, as both can be tried again later.
  if (choice.paddle) {
    std::shared_ptr<ComDevice> source;
    switch (choice.kind) {
      case ComDeviceChoice::Kind::mouse:
        source = mouse_levers;
        break;
      case ComDeviceChoice::Kind::keyboard:
        source = std::make_shared<TerminalLevers>();
        break;
      case ComDeviceChoice::Kind::input: {
        std::string problem;
        source = std::make_shared<InputKey>(choice.path, choice.key, problem, choice.second_key);
        warning = absent_warning(problem);
        break;
      }
      case ComDeviceChoice::Kind::fifo:
        source = FifoKey::open(choice.path, error);
        break;
      case ComDeviceChoice::Kind::serial:
        source = std::make_shared<SerialKey>(choice.path);
        warning = absent_warning(serial_open_problem(choice.path));
        break;
    }
    if (!source) return nullptr;
    return std::make_shared<PaddleKey>(std::move(source),
                                       choice.kind == ComDeviceChoice::Kind::serial, keyer, hooks);
  }
  // Without a paddle the second key, the keyer settings and the hooks have no effect, and the
  // device itself is the key.
  switch (choice.kind) {
    case ComDeviceChoice::Kind::mouse:
      return mouse;
    case ComDeviceChoice::Kind::keyboard:
      return std::make_shared<TerminalKey>();
    case ComDeviceChoice::Kind::input: {
      std::string problem;
      auto key = std::make_shared<InputKey>(choice.path, choice.key, problem);
      warning = absent_warning(problem);
      return key;
    }
    case ComDeviceChoice::Kind::fifo:
      return FifoKey::open(choice.path, error);
    case ComDeviceChoice::Kind::serial:
      warning = absent_warning(serial_open_problem(choice.path));
      return std::make_shared<SerialKey>(choice.path);
  }
  return nullptr;
}

}  // namespace beeplo::platform
