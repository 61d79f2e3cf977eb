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
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/device_options.h"
#include "platform/linux/input_events.h"
#include "platform/machine.h"

namespace beeplo::platform {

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
// '0' clears it, other bytes are ignored. The pipe is created if missing and
// read without blocking, by the key line drain; a key sample reads the state
// the last byte taken left. The device holds a write end of its own open,
// so the pipe never reads as ended when a writer closes.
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
    return down_.load(std::memory_order_acquire) ? modem_status_cts : 0;
  }
  bool drained() const override { return true; }
  int input_descriptor() const override { return read_fd_; }
  void input_take() override;
  void input_retry() override;
  void input_check() override;

 private:
  explicit FifoKey(std::string path) : path_(std::move(path)) {}
  // Opens the named pipe at the path; the error when it cannot.
  bool pipe_open(std::string& error);
  void pipe_close();
  const std::string path_;
  int read_fd_ = -1;
  int write_fd_ = -1;
  // The pipe opened, by its device and inode.
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::atomic<bool> present_{false};
  std::atomic<bool> down_{false};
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
  // why the device could not be opened, or is left empty.
  InputKey(std::string path, std::optional<std::uint32_t> key, std::string& problem);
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

 private:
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
  InputEventStream stream_;
  std::vector<input_event> events_;
  int fd_ = -1;
  int pipe_write_fd_ = -1;
  bool event_device_ = false;
  std::atomic<std::uint8_t> status_{modem_status_absent};
};

// Why an input device could not be opened, for the operator: what the
// system said, with the usual cause (membership of the group input).
std::string input_open_problem(const std::string& path, int error_number);

// The system calls a serial device is driven with; tests put in their own.
class SerialCalls {
 public:
  virtual ~SerialCalls();
  // Opens the device (read-write, not as the controlling terminal, without
  // waiting for carrier); a descriptor or -1. Anything but a terminal fails.
  virtual int open(const std::string& path);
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
};

// The device an option names. Nothing, with a message, for a fifo that
// cannot be made; a serial or input device that cannot be opened is not an
// error (it reads as absent until it can be): for an input device,
// `warning` says why. A mouse choice gives the shared mouse key, a
// keyboard choice a key of its own.
std::shared_ptr<ComDevice> com_device_open(const ComDeviceChoice& choice,
                                           const std::shared_ptr<TerminalKey>& mouse,
                                           std::string& error, std::string& warning);

}  // namespace beeplo::platform
