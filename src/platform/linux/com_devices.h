// What stands behind a serial port of the key interface on Linux: a real
// serial device, a key adapter that is a keyboard (an input event device),
// a named pipe, or a key that the terminal reports (the mouse button, a
// key of the keyboard).
//
// Each device has the two registers the program uses: modem control (DTR
// bit 0, RTS bit 1) and modem status (CTS bit 0x10 = key down). A device that
// does not answer reads as an absent PC port does, 0xFF. Both operations are
// called on the program's timed paths and never wait.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/keyer.h"
#include "platform/linux/device_options.h"
#include "platform/linux/event_queue.h"
#include "platform/linux/input_events.h"
#include "platform/machine.h"

namespace beeplo::platform {

// DSR in the modem status: a serial paddle's second lever.
inline constexpr std::uint8_t modem_status_dsr = 0x20;

class ComDevice {
 public:
  virtual ~ComDevice();
  // The times are on the machine's clock.
  virtual void modem_control_write(std::uint8_t value, Nanoseconds now) = 0;
  virtual std::uint8_t modem_status_read(Nanoseconds now) = 0;

  // A device whose key arrives as a stream (the named pipe, the input
  // device) is read all the time by the key line drain (key_line_drain.h),
  // so that it holds only the latest state of its key and nothing queues
  // up. A serial device's lines are read when they are sampled; a key the
  // terminal reports is set by the terminal's reader. The functions below
  // run on the drain's thread only, and never block.
  virtual bool drained() const { return false; }
  // The descriptor to wait on for input; -1 while the device has none (it
  // could not be opened, or went away).
  virtual int input_descriptor() const { return -1; }
  // Takes everything that has come in.
  virtual void input_take() {}
  // Called a few times a second while the device has no descriptor: tries
  // to open it again.
  virtual void input_retry() {}
  // Called a few times a second while it has one: looks whether the device
  // is still there (a device whose going away its descriptor does not
  // show), and lets it go when it is not.
  virtual void input_check() {}
  // Whether input_check looks at anything (else it is not called).
  virtual bool input_checked() const { return false; }
  // A descriptor that becomes readable when the device may have gone away
  // or come back (a change of the names in the named pipe's folder); -1
  // when the device has none. While it has one, the drain does not call
  // input_retry and input_check a few times a second but only when
  // watch_take, which takes what made it readable, says so.
  virtual int watch_descriptor() const { return -1; }
  virtual bool watch_take() { return false; }
  // When the drain is to call wake() next, on the monotonic clock: a
  // keyer's element end, waited for with the sender's precision, or a
  // serial paddle's next look at its lines (`precise` false, about then).
  struct Wake {
    Nanoseconds time;
    bool precise;
  };
  virtual std::optional<Wake> wake_time() const { return std::nullopt; }
  // Whether the device keys on a schedule of its own (a keyer), for which
  // the drain's thread is urgent all along (KeyLineDrain::urgent_set).
  virtual bool timed() const { return false; }
  // `now` on the monotonic clock.
  virtual void wake(Nanoseconds) {}

  // Hears of the key's edges as the device takes them, on the thread that
  // takes them (the drain's, or the terminal reader's): each change of
  // what modem_status_read gives (the key, the device there or not), with
  // the new status, told just before a reading can see it, so whatever
  // the listener stamps comes before any reading of the change.
  class Listener {
   public:
    virtual void key_line_changed(ComDevice& device, std::uint8_t status) = 0;
    // Once the new status can be read.
    virtual void key_line_published(ComDevice& device) = 0;

   protected:
    ~Listener() = default;
  };
  void listener_set(Listener* listener) { listener_.store(listener, std::memory_order_release); }
  // Whether the device reports its edges; one that does not (a serial
  // device, whose lines are read only when they are sampled) is seen to
  // change only by a reading.
  virtual bool reports_edges() const { return drained(); }
  // While it reads as absent: whether the system refused the program the
  // device (its permissions), rather than the device not being there.
  virtual bool denied() const { return false; }

 protected:
  // The status is about to change to `status`.
  void changing(std::uint8_t status) {
    if (Listener* listener = listener_.load(std::memory_order_acquire)) {
      listener->key_line_changed(*this, status);
    }
  }
  // The status told by `changing` is published.
  void changed() {
    if (Listener* listener = listener_.load(std::memory_order_acquire)) {
      listener->key_line_published(*this);
    }
  }

 private:
  std::atomic<Listener*> listener_{nullptr};
};

// Where a device that carries a paddle's two levers hands every change of
// them, in order, on the key line drain's thread: the first lever (bit 0)
// and the second (bit 1), as the paddle is wired.
class LeverSink {
 public:
  virtual ~LeverSink();
  virtual void levers_changed(std::uint8_t levers) = 0;
  // The device stopped answering (both levers count as up) or answers again.
  virtual void levers_present(bool present) = 0;
};

// A key that the terminal's reader reports from its own thread: the left
// mouse button, or the keying key of the keyboard device. Down sets CTS.
// DTR and RTS go nowhere.
class TerminalKey final : public ComDevice {
 public:
  // From one thread (the terminal's reader).
  void set(bool down) {
    if (down_.load(std::memory_order_relaxed) == down) return;
    changing(down ? modem_status_cts : 0);
    down_.store(down, std::memory_order_relaxed);
    changed();
  }
  bool reports_edges() const override { return true; }
  void modem_control_write(std::uint8_t, Nanoseconds) override {}
  std::uint8_t modem_status_read(Nanoseconds) override {
    return down_.load(std::memory_order_relaxed) ? modem_status_cts : 0;
  }

 private:
  std::atomic<bool> down_{false};
};

// A named pipe for automation: each byte '1' written to it sets CTS, each
// '0' clears it, other bytes are ignored. Carrying a paddle's levers
// (levers_to), each byte '0' to '3' is the state of both levers from then
// on: bit 0 the first (dit) lever, bit 1 the second (dah); so '1' and '0'
// key a single lever as they key the straight key. The pipe is created if missing and
// read without blocking, by the key line drain; a key sample reads the state
// the bytes taken left. Every change is an edge: where one read takes more
// than one (the drain came late, and a mark came in with its end), each
// state is held until a reading has returned it, or for held_longest when
// nobody reads, so that no mark or space is lost to the reader; a burst of
// more than queued_most edges at once keeps its first and its last ones.
// The device holds a write end of its own open, so the pipe never reads as
// ended when a writer closes.
//
// It stands for an adapter that can be unplugged: when its name no longer
// names the pipe it opened (removed, or another file in its place) it lets
// the pipe go and reads as a port that does not answer (0xFF), and once a
// named pipe is there again it opens that one, with the key up. It never
// makes the pipe again itself.
class FifoKey final : public ComDevice {
 public:
  // Nothing, with a message, when the path cannot be made a named pipe
  // (something else is there, or its folder is missing).
  static std::unique_ptr<FifoKey> open(const std::string& path, std::string& error);
  ~FifoKey() override;
  FifoKey(const FifoKey&) = delete;
  FifoKey& operator=(const FifoKey&) = delete;

  void modem_control_write(std::uint8_t, Nanoseconds) override {}
  std::uint8_t modem_status_read(Nanoseconds) override {
    if (!present_.load(std::memory_order_acquire)) return modem_status_absent;
    const std::uint32_t state = state_.load(std::memory_order_acquire);
    seen_.store(state, std::memory_order_release);
    return (state & 1) != 0 ? modem_status_cts : 0;
  }
  bool drained() const override { return true; }
  int input_descriptor() const override { return read_fd_; }
  void input_take() override;
  // While edges wait for a reading: when to look again.
  std::optional<Wake> wake_time() const override;
  void wake(Nanoseconds now) override;
  static constexpr Nanoseconds held_longest = 50'000'000;
  static constexpr std::size_t queued_most = 16;
  void input_retry() override;
  void input_check() override;
  bool input_checked() const override { return true; }
  // The pipe's folder watched (inotify) for its name going or coming.
  int watch_descriptor() const override { return watch_fd_; }
  bool watch_take() override;
  // Hands each lever byte to `sink` (drain thread; set before it starts).
  void levers_to(LeverSink* sink) { levers_ = sink; }

 private:
  explicit FifoKey(std::string path) : path_(std::move(path)) {}
  LeverSink* levers_ = nullptr;
  // Opens the named pipe at the path; the error when it cannot.
  bool pipe_open(std::string& error);
  void pipe_close();
  // Watches the pipe's folder, when it is not watched already and the
  // system allows it; without a watch the drain looks a few times a second.
  void watch_start();
  void watch_stop();
  const std::string path_;
  int read_fd_ = -1;
  int write_fd_ = -1;
  int watch_fd_ = -1;
  // The pipe opened, by its device and inode.
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::atomic<bool> present_{false};
  // Edges taken, on the drain's thread: the states not yet published, the
  // oldest first; when the last one was published, and when to look next
  // whether a reading has returned it (monotonic clock).
  void edge_take(bool down);
  void edges_publish(Nanoseconds now);
  void state_publish(bool down, Nanoseconds now);
  static constexpr Nanoseconds look_interval = 500'000;
  std::deque<bool> queued_;
  Nanoseconds published_at_ = 0;
  Nanoseconds next_look_ = 0;
  // The key's state: bit 0 down, the bits above count its changes; and
  // the state a reading returned last.
  std::atomic<std::uint32_t> state_{0};
  std::atomic<std::uint32_t> seen_{0};
};

// A key adapter that presents itself as a keyboard, read through its Linux
// input event device (/dev/input/event*, or a name for it in
// /dev/input/by-id): a press of the key sets CTS, its release clears it
// (input_events.h). The device is grabbed (EVIOCGRAB) while it is open, so
// its keys reach no other program, the terminal included. A named pipe
// carrying the same records (`struct input_event`) is read the same way,
// for automation and tests; it is not grabbed, and the device keeps a
// write end of its own open so that the pipe never reads as ended.
//
// The device is opened when it is made. A device that cannot be opened,
// or that goes away, reads as a port that does not answer (0xFF) and is
// opened again by the key line drain, a few times a second, until it
// comes back. Only a character device of the input subsystem or a named
// pipe is ever opened.
class InputKey final : public ComDevice {
 public:
  // `key`: its key code, or none for any key of the device. `problem` says
  // why the device could not be opened, or is left empty. With a
  // `second_key`, the device is a paddle's two levers (levers_to): `key`
  // the first, `second_key` the second.
  InputKey(std::string path, std::optional<std::uint32_t> key, std::string& problem,
           std::optional<std::uint32_t> second_key = std::nullopt);
  ~InputKey() override;
  InputKey(const InputKey&) = delete;
  InputKey& operator=(const InputKey&) = delete;

  void modem_control_write(std::uint8_t, Nanoseconds) override {}
  std::uint8_t modem_status_read(Nanoseconds) override {
    return status_.load(std::memory_order_acquire);
  }
  bool drained() const override { return true; }
  int input_descriptor() const override { return fd_; }
  void input_take() override;
  void input_retry() override;
  // Hands each change of the two levers to `sink` (drain thread; set
  // before it starts).
  void levers_to(LeverSink* sink) { levers_ = sink; }

 private:
  std::uint8_t levers() const {
    return static_cast<std::uint8_t>((decoder_.down() ? 1 : 0) |
                                     (second_ && second_->down() ? 2 : 0));
  }
  void levers_tell();
  bool device_open(std::string& problem);
  void device_close();
  // The keys the device holds, asked of it (EVIOCGKEY).
  void held_ask();
  void status_publish() {
    const std::uint8_t status = fd_ < 0           ? modem_status_absent
                                : decoder_.down() ? modem_status_cts
                                                  : 0;
    if (status_.load(std::memory_order_relaxed) == status) return;
    changing(status);
    status_.store(status, std::memory_order_release);
    changed();
  }

  const std::string path_;
  InputEventDecoder decoder_;
  std::optional<InputEventDecoder> second_;
  LeverSink* levers_ = nullptr;
  std::uint8_t levers_told_ = 0;
  InputEventStream stream_;
  std::vector<input_event> events_;
  int fd_ = -1;
  int pipe_write_fd_ = -1;
  bool event_device_ = false;
  std::atomic<std::uint8_t> status_{modem_status_absent};
};

// A paddle's two levers as keys that the terminal's reader reports from its
// own thread: the mouse's left and right buttons, or two keys of the
// keyboard. Every change is queued and handed on by the key line drain,
// which the reader wakes, so a lever tapped between two looks is not lost.
class TerminalLevers final : public ComDevice {
 public:
  // std::runtime_error when its wake-up cannot be made.
  TerminalLevers();
  ~TerminalLevers() override;
  TerminalLevers(const TerminalLevers&) = delete;
  TerminalLevers& operator=(const TerminalLevers&) = delete;

  // From the reader's thread: lever 0 (the first) or 1 went down or up.
  void set(int lever, bool down);
  void modem_control_write(std::uint8_t, Nanoseconds) override {}
  std::uint8_t modem_status_read(Nanoseconds) override { return 0; }
  bool drained() const override { return true; }
  int input_descriptor() const override { return wake_fd_; }
  void input_take() override;
  void levers_to(LeverSink* sink) { levers_ = sink; }

 private:
  int wake_fd_ = -1;
  std::atomic<std::uint8_t> levers_now_{0};
  EventQueue<std::uint8_t, 1024> changes_;
  LeverSink* levers_ = nullptr;
};

// A paddle: its two levers, from a device that carries them (a named pipe,
// an input device with two keys, two keys the terminal reports) or from a
// serial device's CTS (first lever) and DSR (second), go through the keyer
// (keyer.h), whose output is this port's CTS. The keyer runs on the key
// line drain's thread, on the monotonic clock: a lever's change is taken
// when it comes in, and the drain wakes for the end of each mark and space
// with the sender's precision (wake_time). A serial device's lines are
// looked at every `serial_look_interval`, and its DTR and RTS, which supply
// the levers, follow the program's modem control writes there.
class PaddleKey final : public ComDevice, private LeverSink {
 public:
  static constexpr Nanoseconds serial_look_interval = 1'000'000;

  // What the trace is told, on the drain's thread, with times on the
  // monotonic clock: each change of the levers as it came in, and each
  // edge of the keyer's output when it was made.
  struct Hooks {
    std::function<void(Nanoseconds, std::uint8_t levers)> levers;
    std::function<void(Nanoseconds, bool down)> output;
  };

  // `source`: a FifoKey, InputKey with two keys or TerminalLevers, or
  // (`serial`) a SerialKey, which this paddle then drives alone.
  PaddleKey(std::shared_ptr<ComDevice> source, bool serial, KeyerSettings settings, Hooks hooks);
  ~PaddleKey() override;
  PaddleKey(const PaddleKey&) = delete;
  PaddleKey& operator=(const PaddleKey&) = delete;

  // The program's send unit, which the keyer keys at unless it has a
  // speed of its own (any thread).
  void send_unit_set(Nanoseconds unit) { send_unit_.store(unit, std::memory_order_relaxed); }
  const std::shared_ptr<ComDevice>& source() const { return source_; }

  void modem_control_write(std::uint8_t value, Nanoseconds) override {
    control_.store(value, std::memory_order_relaxed);
  }
  std::uint8_t modem_status_read(Nanoseconds) override {
    return status_.load(std::memory_order_acquire);
  }
  bool drained() const override { return true; }
  bool denied() const override { return source_->denied(); }
  int input_descriptor() const override { return serial_ ? -1 : source_->input_descriptor(); }
  void input_take() override;
  void input_retry() override {
    if (!serial_) source_->input_retry();
  }
  void input_check() override {
    if (!serial_) source_->input_check();
  }
  bool input_checked() const override { return !serial_ && source_->input_checked(); }
  int watch_descriptor() const override { return serial_ ? -1 : source_->watch_descriptor(); }
  bool watch_take() override { return !serial_ && source_->watch_take(); }
  std::optional<Wake> wake_time() const override;
  bool timed() const override { return true; }
  void wake(Nanoseconds now) override;

 private:
  void levers_changed(std::uint8_t levers) override;
  void levers_present(bool present) override;
  void levers_at(Nanoseconds now, std::uint8_t levers);
  // Hands the keyer's new edges on and publishes its output.
  void publish();
  void serial_look(Nanoseconds now);

  std::shared_ptr<ComDevice> source_;
  const bool serial_;
  Keyer keyer_;
  Hooks hooks_;
  std::vector<KeyerEdge> edges_;
  std::uint8_t levers_ = 0;
  bool present_ = true;
  Nanoseconds next_look_ = 0;
  std::atomic<Nanoseconds> send_unit_{keyer_unit_of_wpm(20)};
  std::atomic<std::uint8_t> control_{0};
  std::uint8_t control_applied_ = 0xFF;
  std::atomic<std::uint8_t> status_{0};
};

// Why an input device could not be opened, for the operator: what the
// system said, with the usual cause (membership of the group input).
std::string input_open_problem(const std::string& path, int error_number);

// The system calls a serial device is driven with; tests put in their own.
class SerialCalls {
 public:
  virtual ~SerialCalls();
  // Opens the device (read-write, not as the controlling terminal, without
  // waiting for carrier); a descriptor, or -1 with errno set. Anything but
  // a terminal fails (ENOTTY).
  virtual int open(const std::string& path);
  // Whether the device could be opened, without opening it (which raises
  // its lines): 0, or the errno that opening would fail with as far as
  // can be told (ENOENT, ENOTTY for what is not a character device,
  // EACCES); and the device's group, where it has one.
  virtual int open_check(const std::string& path, std::string& group);
  // TIOCMGET: the modem bits (TIOCM_*), false on failure.
  virtual bool modem_bits_get(int fd, int& bits);
  // TIOCMBIS (set) or TIOCMBIC (clear) of some modem bits.
  virtual bool modem_bits_change(int fd, bool set, int bits);
  virtual void close(int fd);
};
SerialCalls& system_serial_calls();

// A serial device: DTR and RTS follow the modem control value, CTS (and DSR,
// RI, DCD) make the modem status. The device is opened at its first use. If
// it cannot be opened, or an operation on it fails, it is closed and reads
// 0xFF; it is tried again at most every `retry_interval`, and when it opens
// it takes the last modem control value written. So an adapter that is
// plugged back in works again without a restart.
class SerialKey final : public ComDevice {
 public:
  static constexpr Nanoseconds retry_interval = 250'000'000;

  explicit SerialKey(std::string path, SerialCalls& calls = system_serial_calls());
  ~SerialKey() override;

  void modem_control_write(std::uint8_t value, Nanoseconds now) override;
  std::uint8_t modem_status_read(Nanoseconds now) override;
  bool denied() const override { return denied_.load(std::memory_order_relaxed); }

 private:
  // Opens the device if it is closed and a try is due; whether it is open.
  bool ensure_open(Nanoseconds now);
  bool lines_apply();
  void fail(Nanoseconds now);

  std::string path_;
  SerialCalls& calls_;
  int fd_ = -1;
  Nanoseconds next_try_ = 0;
  bool tried_ = false;
  std::uint8_t control_ = 0;
  std::atomic<bool> denied_{false};
};

// What keeps a serial device from being opened, for the operator, with
// what to do; empty when nothing is seen to (the device is not opened).
std::string serial_open_problem(const std::string& path,
                                SerialCalls& calls = system_serial_calls());

// The device an option names. Nothing, with a message, for a fifo that
// cannot be made; a serial or input device that cannot be opened is not an
// error (it reads as absent until it can be): `warning` says why. A mouse choice gives the shared
// mouse key, a keyboard choice a key of its own. A paddle choice (choice.paddle) gives a PaddleKey
// with the keyer's settings and hooks, over its levers: the shared mouse levers for the mouse,
// levers of its own for the keyboard.
std::shared_ptr<ComDevice> com_device_open(const ComDeviceChoice& choice,
                                           const std::shared_ptr<TerminalKey>& mouse,
                                           std::string& error, std::string& warning,
                                           const std::shared_ptr<TerminalLevers>& mouse_levers = {},
                                           const KeyerSettings& keyer = {},
                                           const PaddleKey::Hooks& hooks = {});

}  // namespace beeplo::platform
