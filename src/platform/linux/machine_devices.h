// The Linux machine's sounder and serial ports, put together from the
// device options: the sidetone output (with the signals scheduled ahead), the devices behind COM1
// and COM2, the mouse key and the event trace.
//
// The machine forwards its contract operations here. Every operation may be
// called on a timed path: none waits, allocates or blocks; tone and trace
// events are handed to background threads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/com_devices.h"
#include "platform/linux/device_options.h"
#include "platform/linux/key_line_drain.h"
#include "platform/linux/sidetone_output.h"
#include "platform/linux/thread_priority.h"
#include "platform/linux/trace.h"
#include "platform/machine.h"

namespace beeplo::platform {

class MachineDevices final : private ComDevice::Listener {
 public:
  // Opens what the options name; the sound output starts with sound_start.
  // Nothing, with a message, when the trace or WAV file cannot be created
  // or a fifo cannot be made. `clock` is the machine's clock (nanoseconds
  // since its start on the monotonic clock).
  using Clock = std::function<Nanoseconds()>;
  // Told of every edge of a port's key line that a device takes itself,
  // once it can be read, with the time it was taken, on the thread that
  // took it (the key-line waits).
  using EdgeHeard = std::function<void(Nanoseconds)>;
  static std::unique_ptr<MachineDevices> open(const DeviceOptions& options, Clock clock,
                                              std::string& error, EdgeHeard edge_heard = {});
  // Finishes, as `finish` does.
  ~MachineDevices();
  MachineDevices(const MachineDevices&) = delete;
  MachineDevices& operator=(const MachineDevices&) = delete;

  // Starts the system's sound output in the background (once the program
  // is sure to run; a run refused at start does not touch the sound).
  void sound_start() { sidetone_->start(); }

  // Signals scheduled ahead and band noise, mixed into the sidetone's
  // sound (not on timed paths: scheduling allocates).
  void signal_schedule(const KeyedSignal& signal);
  void signals_silence();
  void band_noise_set(std::optional<double> level_db);
  // Whether the sound is heard, as far as it is known yet.
  SoundOutput sound_output() const { return sound_output_.load(); }
  // For the operator at the end of the run: that the sound output could not
  // be played at some time of it (the run was silent then), and what to do;
  // empty when it played, or was not asked for.
  std::string sound_notice() const;

  void tone_divisor_set(std::uint16_t divisor);
  // While a port's key edges switch the tone (key_sidetone_set), a switch
  // against the key's state is dropped.
  void speaker_set(bool on);
  void modem_control_write(ComPort port, std::uint8_t value);
  std::uint8_t modem_status_read(ComPort port);
  // The sidetone on a port's key edges (Machine::key_sidetone_set): the
  // thread that takes an edge (the drain's, the terminal reader's) posts
  // the tone's switch at once and traces it as "tone_on key com1"; a device
  // that reports no edges (a serial port) switches it at the reading that
  // sees the change, before the key sample waits.
  void key_sidetone_set(std::optional<ComPort> port);
  // Whether a port's device reports its edges (edge_heard); one that does
  // not is seen to change only by reading it.
  bool reports_edges(ComPort port) const { return ports_[index(port)]->reports_edges(); }
  // A port's device's last edges, oldest first (Machine::key_line_edges);
  // none for one that reports none.
  std::vector<Machine::KeyLineEdge> edges(ComPort port) const;
  // A display mode switched to, or refused.
  void display_mode_traced(std::uint8_t mode, bool switched);
  // How the timing thread is scheduled now: its real-time priority, or
  // else the slice it asked for (thread_priority.h).
  void priority_traced(const ThreadSchedule& schedule) {
    if (schedule.fifo() > 0) {
      trace(clock_(), TraceKind::priority, 0, static_cast<std::uint32_t>(schedule.fifo()));
    } else {
      trace(clock_(), TraceKind::priority, 1, static_cast<std::uint32_t>(schedule.slice_ns / 1000));
    }
  }
  // The key line's thread as urgent as the timing thread (while it keys or
  // samples), or as before.
  void key_line_urgent_set(bool urgent) {
    if (drain_) drain_->urgent_set(urgent);
  }
  void note_traced(std::string_view note) {
    if (trace_) trace_->note(clock_(), note);
  }
  // A wake-up of the send schedule came late by this much.
  void late_traced(Nanoseconds lateness) {
    trace(clock_(), TraceKind::late, 0, static_cast<std::uint32_t>(lateness / 1000));
  }
  // How the graphics page is shown: as cells, or as sixel images scaled to
  // a terminal cell of the size given.
  void graphics_traced(bool sixel, int cell_width, int cell_height);

  // The terminal's left mouse button, from the terminal's reader.
  void mouse_button_set(bool down) {
    mouse_->set(down);
    mouse_levers_->set(0, down);
  }
  // The mouse's left (0) or right (1) button, for a paddle on the mouse.
  void mouse_lever_set(int button, bool down) { mouse_levers_->set(button, down); }
  // The program's send unit, for the paddles' keyers.
  void send_unit_set(Nanoseconds unit) {
    for (PaddleKey* paddle : paddles_) paddle->send_unit_set(unit);
  }
  // Whether a port is the mouse key (the terminal then reports the mouse).
  bool mouse_in_use() const { return mouse_in_use_; }

  // The keying keys of the ports that are the terminal's keyboard, by
  // their numbers in the keyboard protocol (none: the terminal is not asked
  // for it), and the option of the first such port ("--com1").
  const std::vector<std::uint32_t>& keyboard_keys() const { return keyboard_keys_; }
  const std::string& keyboard_option() const { return keyboard_option_; }
  // A keying key went down or up, from the terminal's reader.
  void keyboard_key_set(std::uint32_t key, bool down) {
    for (std::size_t i = 0; i < ports_.size(); ++i) {
      if (keyboard_levers_[i]) {
        if (keyboard_port_keys_[i] == key) keyboard_levers_[i]->set(0, down);
        if (keyboard_second_keys_[i] == key) keyboard_levers_[i]->set(1, down);
      } else if (keyboard_port_keys_[i] == key) {
        static_cast<TerminalKey&>(*ports_[i]).set(down);
      }
    }
  }

  // What the operator should know of the devices opened, one line each (an
  // input device that cannot be opened yet).
  const std::vector<std::string>& warnings() const { return warnings_; }

  // At the end of the run: writes the WAV file, closes the sound output and
  // the trace. False, with a message for each (one a line, naming the file
  // and what failed), when the WAV file or the trace could not be written
  // whole. Later calls do nothing.
  bool finish(std::string& error);
  // Instead of finish, when the program's start is refused after the
  // devices were opened: nothing more is written, and the trace and WAV
  // files that the start created are removed. Later calls do nothing.
  void discard();

 private:
  MachineDevices() = default;
  void trace(Nanoseconds now, TraceKind kind, std::uint8_t port = 0, std::uint32_t value = 0,
             Nanoseconds duration = 0) {
    if (trace_) trace_->record({now, kind, port, value, duration});
  }
  static std::size_t index(ComPort port) { return port == ComPort::com1 ? 0 : 1; }
  void key_line_changed(ComDevice& device, std::uint8_t status) override;
  void key_line_published(ComDevice& device) override;
  // No device reports to these devices any more (before their threads go).
  void listeners_detach();
  // The followed key read `status` at `now`: the tone follows a change.
  void key_tone_follow(std::uint8_t port, std::uint8_t status, Nanoseconds now);

  Clock clock_;
  std::unique_ptr<TraceWriter> trace_;
  std::string trace_path_;
  bool trace_created_ = false;  // the trace file was not there before
  std::shared_ptr<TerminalKey> mouse_ = std::make_shared<TerminalKey>();
  bool mouse_in_use_ = false;
  std::vector<std::uint32_t> keyboard_keys_;
  std::string keyboard_option_;
  // The keying key of each port that is the keyboard.
  std::array<std::optional<std::uint32_t>, 2> keyboard_port_keys_{};
  // A paddle on the keyboard: its second lever's key, and its levers.
  std::array<std::optional<std::uint32_t>, 2> keyboard_second_keys_{};
  std::array<TerminalLevers*, 2> keyboard_levers_{};
  std::shared_ptr<TerminalLevers> mouse_levers_;
  // The ports' paddles (each once).
  std::vector<PaddleKey*> paddles_;
  std::vector<std::string> warnings_;
  std::array<std::shared_ptr<ComDevice>, 2> ports_;
  // Reads the ports' devices that deliver a stream, from the start on.
  std::unique_ptr<KeyLineDrain> drain_;
  // The status each port read last, for tracing changes.
  std::array<std::uint8_t, 2> last_status_{};
  // The port whose key edges switch the tone (its number, 0: none) and
  // whether its key was down at the last edge.
  std::atomic<std::uint8_t> key_sidetone_{0};
  std::atomic<bool> key_tone_down_{false};
  // Held for a look at the key's state and the tone's switch that follows
  // it (a few microseconds), by the program's switch and the key's edge.
  std::mutex key_tone_lock_;
  EdgeHeard edge_heard_;
  // When the edge being published was taken (one device per thread takes
  // edges; the time is kept for that thread's own publish).
  static thread_local Nanoseconds edge_time_;
  // Each port's last edges, as edge_time_ took them: a ring of the last
  // Machine::key_line_edges_kept, and how many came in all.
  struct EdgeRing {
    std::array<Machine::KeyLineEdge, Machine::key_line_edges_kept> edges{};
    std::uint64_t count = 0;
  };
  mutable std::mutex edges_mutex_;
  std::array<EdgeRing, 2> port_edges_{};
  std::unique_ptr<SidetoneSink> sidetone_;
  std::atomic<SoundOutput> sound_output_{SoundOutput::starting};
  std::atomic<bool> sound_missed_{false};
  AudioChoice audio_;
  bool finished_ = false;
};

}  // namespace beeplo::platform
