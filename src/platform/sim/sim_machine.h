// The simulated machine: a deterministic PC for tests.
//
// Time is virtual. Waits advance the clock at once; timer ticks fall due every
// 65536/1193182 s and scripted keys at their times, and each is delivered as
// an interrupt when the clock passes it, also in the middle of a busy wait.
// An idle wait advances to the next tick or key; once nothing more is
// scripted and the program still waits, it throws `SimulationStalled` instead
// of hanging (so does a timed wait that goes on that long). Tone,
// modem-control, display-mode, pixel, cursor, beep, standard-output and
// scheduled-signal events are recorded with their virtual times (the
// signals themselves are kept whole), and so are, as the
// machine's recorder, the vectors written and the system's own interrupt
// routines run; standard output is kept as text.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/keyer.h"
#include "platform/machine.h"

namespace beeplo::platform {

// Thrown by an idle wait that could only wait for ever.
class SimulationStalled : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class SimEventKind {
  tone_divisor,      // value: the divisor
  speaker,           // value: 1 on, 0 off; port: the port whose key edge switched it
                     // (key_sidetone_set), 0 when the program did
  modem_control,     // port, value: the register value
  display_mode,      // value: the mode
  graphics_clear,    //
  pixel,             // value: x, y: y, port: the colour
  cursor_type,       // value: the cursor-type word
  system_interrupt,  // value: the vector whose system routine ran
  vector_written,    // value: the vector
  standard_output,   // value: offset of the text in standard_output(), y: its length
  beep,              //
  command_interpreter,
  signal,            // value: the signal's index in signals()
  signals_silenced,  //
  band_noise,        // value: 1 on, 0 off; y: the level in hundredths of a dB
  late,              // value: how late a send schedule's wake-up came, in ns
};

struct SimEvent {
  Nanoseconds time = 0;
  SimEventKind kind{};
  int port = 0;
  int value = 0;
  int y = 0;
  bool operator==(const SimEvent&) const = default;
};

class SimMachine : public Machine, private MachineRecorder {
 public:
  SimMachine();
  ~SimMachine() override;

  // ---- Scripting.
  // A key event at a virtual time; events at equal times keep their order.
  void key_at(Nanoseconds time, KeyEvent key);
  // A character key (press with its buffer entry, then its release 1 ms
  // later unless `with_release` is false).
  void type_at(Nanoseconds time, std::uint8_t character, bool with_release = false);
  // An extended key (arrows, F-keys, Ins, Del) by its scan code.
  void extended_at(Nanoseconds time, std::uint8_t scan_code, bool with_release = false);
  // A key by the key code the program reads for it: an extended key's scan
  // code with bit 7 set, otherwise the character.
  void key_code_at(Nanoseconds time, std::uint8_t key_code);
  // Types each character of text, one every `spacing` from `time` on.
  void type_text_at(Nanoseconds time, std::string_view text, Nanoseconds spacing = 50'000'000);
  // The first timed wait that ends at or after `from` ends `by` late (a
  // wake-up that a loaded system gives late).
  void late_wake_at(Nanoseconds from, Nanoseconds by) { late_wakes_[from] = by; }
  // The key line (CTS) of a port from a virtual time on.
  void cts_at(ComPort port, Nanoseconds time, bool down);
  // A paddle on a port from now on: its levers (levers_at) go through a
  // keyer with these settings, whose output is the port's CTS.
  void paddle_set(ComPort port, KeyerSettings settings);
  // The paddle's levers from a virtual time on (its first and second).
  void levers_at(ComPort port, Nanoseconds time, bool first, bool second);
  // The keyer's output edges so far (up to the port's last read).
  const std::vector<KeyerEdge>& keyer_edges(ComPort port) const {
    return paddles_[port_index(port)].edges;
  }
  // A port that does not answer reads 0xFF.
  void port_absent_set(ComPort port, bool absent);
  // An interrupt raised at a virtual time (Ctrl-Break, Print Screen, ...).
  void interrupt_at(Nanoseconds time, Vector v);
  // Runs a test's look at the machine when the clock passes a time (not an
  // interrupt; it does not count as scripted input).
  void probe_at(Nanoseconds time, std::function<void()> probe);
  // The operator's system asks the program to end at a virtual time.
  void shutdown_at(Nanoseconds time);
  void calendar_seconds_set(std::int64_t seconds) { calendar_seconds_ = seconds; }
  void current_directory_set(std::optional<std::string> directory) {
    current_directory_ = std::move(directory);
  }
  void crt_controller_port_set(std::uint16_t port) { crt_port_ = port; }
  void graphics_refused_set(bool refused) { graphics_refused_ = refused; }
  // What sound_output() says (the sound is playing unless a test says
  // otherwise).
  void sound_output_set(SoundOutput output) { sound_output_ = output; }
  // How long an idle wait may go on past the last scripted input.
  void idle_limit_set(Nanoseconds limit) { idle_limit_ = limit; }
  // Whether events and signals are kept (from the start they are); a long
  // run that scripts as it goes turns it off, and it also forgets the
  // script behind the clock, so memory stays flat however long it runs.
  void recording_set(bool on) { recording_ = on; }

  // ---- Reading back.
  const std::vector<SimEvent>& events() const { return events_; }
  std::vector<SimEvent> events_of(SimEventKind kind) const;
  // Everything the program wrote to standard output, and the part of it
  // that reached the process's own standard output (after the screen was
  // given back).
  const std::string& standard_output() const { return standard_output_; }
  // The messages given outside the screen (Machine::message_write), each
  // followed by a line end.
  const std::string& messages() const { return messages_; }
  const std::string& process_output() const { return process_output_; }
  // The graphics page: a pixel, and the characters of a 0-based text row
  // (a cell without text as a blank).
  bool pixel(int x, int y) const { return graphics_page().pixel(x, y); }
  std::string graphics_row_text(int row) const;
  // The characters of a 0-based screen row, and one cell.
  std::string row_text(int row) const;
  Cell cell(int row, int column) const { return cell_read(row * screen_columns + column); }
  std::uint64_t ticks_delivered() const { return ticks_delivered_; }
  // How many timed waits (wait_until) the program has made: with
  // idle_waits(), how often it woke.
  std::uint64_t timed_waits() const { return timed_waits_; }
  // The last value written to a port's modem control register.
  std::uint8_t modem_control(ComPort port) const;
  bool speaker_on() const { return speaker_on_; }
  // Every signal scheduled, in order; its events say when.
  const std::vector<KeyedSignal>& signals() const { return signals_; }
  // The band noise's level now; nothing when it is off.
  std::optional<double> band_noise() const { return band_noise_; }

  // ---- The contract.
  std::uint16_t crt_controller_port() const override { return crt_port_; }
  void cursor_type_set(std::uint16_t cursor_type) override;

  void console_beep() override;
  Nanoseconds now() const override { return now_; }

  void tone_divisor_set(std::uint16_t divisor) override;
  void speaker_set(bool on) override;
  void modem_control_write(ComPort port, std::uint8_t value) override;
  std::uint8_t modem_status_read(ComPort port) override;
  // The last change of the port's scripted CTS line up to now (a paddle's
  // keyer reports none).
  std::optional<Nanoseconds> key_line_edge_time(ComPort port) const override;
  void signal_schedule(const KeyedSignal& signal) override;
  void signals_silence() override;
  void band_noise_set(std::optional<double> level_db) override;
  void trace_note(std::string_view note) override { trace_notes_.emplace_back(note); }
  // The trace's notes, in order.
  const std::vector<std::string>& trace_notes() const { return trace_notes_; }
  void timing_late(Nanoseconds lateness) override {
    record(SimEventKind::late, 0, static_cast<int>(std::min<Nanoseconds>(lateness, 2'000'000'000)));
  }
  SoundOutput sound_output() const override { return sound_output_; }
  void standard_output_write(std::string_view text) override;
  std::int64_t calendar_seconds() const override { return calendar_seconds_; }
  std::optional<std::string> current_directory() const override { return current_directory_; }
  // How often the system's own tick routine ran.
  std::uint64_t system_ticks() const { return system_ticks_; }

 protected:
  bool do_display_mode_set(DisplayMode mode) override;
  void do_key_sidetone_set(std::optional<ComPort> port) override;
  void do_wait_until(Nanoseconds deadline) override;
  void do_idle_wait() override;
  // Steps to the next tick, key, change of the port's key line or the
  // deadline, exactly.
  KeyLineWake do_key_line_wait(ComPort port, std::uint8_t status,
                               std::optional<Nanoseconds> deadline) override;
  int do_command_interpreter_run() override;
  void process_output_write(std::string_view text) override { process_output_ += text; }
  void process_message_write(std::string_view line) override {
    messages_ += line;
    messages_ += '\n';
  }

 private:
  // The recorder.
  void vector_written(Vector v) override;
  void system_routine_ran(Vector v) override;
  void graphics_cleared() override;
  void pixel_written(int x, int y, std::uint8_t colour) override;

  struct ScriptedInterrupt {
    Nanoseconds time;
    bool is_key;
    KeyEvent key;
    Vector vector;
    std::function<void()> probe;
  };
  void schedule(ScriptedInterrupt entry);
  void record(SimEventKind kind, int port, int value, int y = 0);
  Nanoseconds next_tick_time() const;
  bool input_pending() const;
  // Throws SimulationStalled once the program has waited past the idle
  // limit with nothing more scripted.
  void stall_check() const;
  // Time of the next scripted interrupt or probe, if any.
  std::optional<Nanoseconds> next_key_time() const;
  // When the key line the sidetone follows may next change, after the last
  // time looked at: a scripted edge, a lever's edge or the keyer's deadline.
  std::optional<Nanoseconds> next_key_edge() const;
  // When a port's key line may next change after a time, from a state.
  std::optional<Nanoseconds> next_line_change(ComPort port, Nanoseconds after, bool down) const;
  // Delivers what falls due up to and including `until`, in time order.
  void advance_to(Nanoseconds until);
  static std::size_t port_index(ComPort port) { return port == ComPort::com1 ? 0 : 1; }

  Machine* previous_;
  Nanoseconds now_ = 0;
  std::int64_t next_tick_number_ = 1;
  std::uint64_t ticks_delivered_ = 0;
  std::uint64_t timed_waits_ = 0;
  std::uint64_t system_ticks_ = 0;
  std::uint64_t interrupts_delivered_ = 0;
  std::map<Nanoseconds, Nanoseconds> late_wakes_;
  std::vector<ScriptedInterrupt> keys_;
  std::size_t next_key_ = 0;
  Nanoseconds last_scripted_ = 0;
  Nanoseconds idle_limit_ = 600'000'000'000;
  std::array<std::map<Nanoseconds, bool>, 2> cts_{};
  std::array<bool, 2> port_absent_{};
  struct Paddle {
    std::optional<Keyer> keyer;
    std::map<Nanoseconds, std::pair<bool, bool>> levers;
    std::vector<KeyerEdge> edges;
  };
  std::array<Paddle, 2> paddles_{};
  std::array<std::uint8_t, 2> modem_control_{};
  bool speaker_on_ = false;
  // The port whose key edges switch the tone, the time up to which its
  // edges were handled and the key's state then.
  std::optional<ComPort> key_sidetone_;
  Nanoseconds key_sidetone_seen_ = 0;
  bool key_sidetone_down_ = false;
  std::vector<KeyedSignal> signals_;
  std::optional<double> band_noise_;
  SoundOutput sound_output_ = SoundOutput::playing;
  std::vector<SimEvent> events_;
  std::vector<std::string> trace_notes_;
  std::string standard_output_;
  std::string messages_;
  std::string process_output_;
  std::int64_t calendar_seconds_ = 1'000'000'000;
  // No current directory unless a test gives one: nothing shared is touched.
  std::optional<std::string> current_directory_;
  std::uint16_t crt_port_ = crt_port_colour;
  bool graphics_refused_ = false;
  bool recording_ = true;
};

}  // namespace beeplo::platform
