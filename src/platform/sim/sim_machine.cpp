/*
 * Runs a PC on a virtual clock that moves only when the program waits. Scripting calls fill a
 * sorted list of interrupts, keys and probes, a CTS timeline per port, and a lever timeline per
 * port that feeds a keyer. The wait methods work out how far to go and hand over to advance_to,
 * which delivers each due item at its own time and may be entered again from a handler. What the
 * program does to the hardware comes back through the overrides and is logged by record at the
 * clock's time. A shutdown leaves a wait as an exception.
 */
#include "platform/sim/sim_machine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/pc_keys.h"

namespace beeplo::platform {

namespace {
constexpr Nanoseconds release_delay = 1'000'000;
}

SimMachine::SimMachine() : previous_(machine_installed()) {
  recorder_attach(this);
  machine_install(this);
}

// A machine made inside another's lifetime gives the older one back.
SimMachine::~SimMachine() {
  if (machine_installed() == this) machine_install(previous_);
}

void SimMachine::schedule(ScriptedInterrupt entry) {
  // Without recording, what the clock has passed is forgotten (the entry
  // being delivered was copied out before it runs).
  if (!recording_ && next_key_ >= 1024) {
    // Erasing shifts the indexes, so next_key_ goes back to 0 with it. Waiting for 1024 passed
    // entries keeps down the cost of moving the rest.
    keys_.erase(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(next_key_));
    next_key_ = 0;
  }
  // Keep the script sorted; equal times keep the order they were given in.
  const auto position = std::upper_bound(
      keys_.begin() + static_cast<std::ptrdiff_t>(next_key_), keys_.end(), entry.time,
      [](Nanoseconds t, const ScriptedInterrupt& e) { return t < e.time; });
  // Probes do not extend the time that stall_check measures from. The entry is read here, before
  // the move below takes its probe.
  if (!entry.probe) last_scripted_ = std::max(last_scripted_, entry.time);
  keys_.insert(position, std::move(entry));
}

void SimMachine::key_at(Nanoseconds time, KeyEvent key) {
  schedule({time, true, key, Vector::keyboard, {}});
}

void SimMachine::probe_at(Nanoseconds time, std::function<void()> probe) {
  schedule({time, false, {}, Vector::keyboard, std::move(probe)});
}

void SimMachine::type_at(Nanoseconds time, std::uint8_t character, bool with_release) {
  const KeyEvent press = character_key(character);
  key_at(time, press);
  if (with_release) key_at(time + release_delay, key_release(press.scan_code));
}

void SimMachine::extended_at(Nanoseconds time, std::uint8_t scan_code, bool with_release) {
  key_at(time, extended_key(scan_code));
  if (with_release) key_at(time + release_delay, key_release(scan_code));
}

// Bit 7 picks the kind of key: 0xC8 becomes the extended key with scan code 0x48, while 0x41 is
// typed as the character. Neither gets a release.
void SimMachine::key_code_at(Nanoseconds time, std::uint8_t key_code) {
  if (key_code & 0x80) {
    extended_at(time, key_code & 0x7F);
  } else {
    type_at(time, key_code);
  }
}

void SimMachine::type_text_at(Nanoseconds time, std::string_view text, Nanoseconds spacing) {
  for (const char c : text) {
    type_at(time, static_cast<std::uint8_t>(c));
    time += spacing;
  }
}

void SimMachine::cts_at(ComPort port, Nanoseconds time, bool down) {
  auto& timeline = cts_[port_index(port)];
  if (!recording_) {
    // Only the state in force now and what comes later are kept.
    auto in_force = timeline.upper_bound(now_);
    // With entries at 10, 20 and 30 and the clock at 25, in_force points to 30 and the one before
    // it, 20, still holds; only 10 goes.
    if (in_force != timeline.begin()) timeline.erase(timeline.begin(), std::prev(in_force));
  }
  timeline[time] = down;
  last_scripted_ = std::max(last_scripted_, time);
}

void SimMachine::paddle_set(ComPort port, KeyerSettings settings) {
  paddles_[port_index(port)].keyer.emplace(settings);
}

void SimMachine::levers_at(ComPort port, Nanoseconds time, bool first, bool second) {
  paddles_[port_index(port)].levers[time] = {first, second};
  last_scripted_ = std::max(last_scripted_, time);
}

void SimMachine::port_absent_set(ComPort port, bool absent) {
  port_absent_[port_index(port)] = absent;
}

// Goes in as a probe, so it wakes an idle wait but counts as no interrupt. schedule leaves
// last_scripted_ alone for probes, so it is raised here, or a wait for a late shutdown could count
// as stalled.
void SimMachine::shutdown_at(Nanoseconds time) {
  schedule({time, false, {}, Vector::keyboard, [this] { shutdown_request(); }});
  last_scripted_ = std::max(last_scripted_, time);
}

void SimMachine::interrupt_at(Nanoseconds time, Vector v) { schedule({time, false, {}, v, {}}); }

std::vector<SimEvent> SimMachine::events_of(SimEventKind kind) const {
  std::vector<SimEvent> result;
  std::copy_if(events_.begin(), events_.end(), std::back_inserter(result),
               [kind](const SimEvent& e) { return e.kind == kind; });
  return result;
}

std::string SimMachine::row_text(int row) const {
  std::string text;
  for (int column = 0; column < screen_columns; ++column) {
    text += static_cast<char>(cell(row, column).character);
  }
  return text;
}

std::string SimMachine::graphics_row_text(int row) const {
  std::string text;
  for (int column = 0; column < graphics_text_columns; ++column) {
    const std::uint8_t c = graphics_page().text(row, column).character;
    text += c == 0 ? ' ' : static_cast<char>(c);
  }
  return text;
}

std::uint8_t SimMachine::modem_control(ComPort port) const {
  return modem_control_[port_index(port)];
}

void SimMachine::record(SimEventKind kind, int port, int value, int y) {
  if (!recording_) return;
  events_.push_back({now_, kind, port, value, y});
}

void SimMachine::cursor_type_set(std::uint16_t cursor_type) {
  Machine::cursor_type_set(cursor_type);
  record(SimEventKind::cursor_type, 0, cursor_type);
}

bool SimMachine::do_display_mode_set(DisplayMode mode) {
  if (mode == DisplayMode::graphics_640x200 && graphics_refused_) return false;
  if (!Machine::do_display_mode_set(mode)) return false;
  record(SimEventKind::display_mode, 0, static_cast<int>(mode));
  return true;
}

void SimMachine::graphics_cleared() { record(SimEventKind::graphics_clear, 0, 0); }

void SimMachine::pixel_written(int x, int y, std::uint8_t colour) {
  record(SimEventKind::pixel, colour, x, y);
}

void SimMachine::console_beep() { record(SimEventKind::beep, 0, 0); }

Nanoseconds SimMachine::next_tick_time() const { return tick_time_ns(next_tick_number_); }

// Line and lever changes are not looked for here; they hold off a stall through last_scripted_.
bool SimMachine::input_pending() const {
  return std::any_of(keys_.begin() + static_cast<std::ptrdiff_t>(next_key_), keys_.end(),
                     [](const ScriptedInterrupt& e) { return !e.probe; });
}

std::optional<Nanoseconds> SimMachine::next_key_time() const {
  if (next_key_ >= keys_.size()) return std::nullopt;
  return keys_[next_key_].time;
}

// Takes the key's present state as the starting point, so a key already down does not switch the
// tone until it next changes. An absent port's status says nothing about a key and counts as up.
void SimMachine::do_key_sidetone_set(std::optional<ComPort> port) {
  key_sidetone_ = port;
  if (!port) return;
  key_sidetone_seen_ = now_;
  key_sidetone_down_ =
      (modem_status_read(*port) & modem_status_cts) != 0 && !port_absent_[port_index(*port)];
}

// Gives a time worth looking at, not a promise of a change: with a keyer the line may come out the
// same, so callers read it again. On a scripted line, entries that restate the state are passed
// over: from up, with up at 5 and down at 9, the answer is 9.
std::optional<Nanoseconds> SimMachine::next_line_change(ComPort port, Nanoseconds after,
                                                        bool down) const {
  const std::size_t index = port_index(port);
  if (port_absent_[index]) return std::nullopt;
  if (const Paddle& paddle = paddles_[index]; paddle.keyer) {
    // The keyer changes only at a lever's edge or at its own deadline.
    std::optional<Nanoseconds> next = paddle.keyer->next_deadline();
    if (auto lever = paddle.levers.upper_bound(after); lever != paddle.levers.end()) {
      next = next ? std::min(*next, lever->first) : lever->first;
    }
    return next;
  }
  const auto& timeline = cts_[index];
  for (auto it = timeline.upper_bound(after); it != timeline.end(); ++it) {
    if (it->second != down) return it->first;
  }
  return std::nullopt;
}

std::optional<Nanoseconds> SimMachine::next_key_edge() const {
  if (!key_sidetone_) return std::nullopt;
  return next_line_change(*key_sidetone_, key_sidetone_seen_, key_sidetone_down_);
}

// Takes one item per turn and works out the times afresh, because a handler may script more, or
// wait itself and move the clock. At equal times a key edge goes first, then a scripted entry,
// then the tick.
void SimMachine::advance_to(Nanoseconds until) {
  for (;;) {
    const Nanoseconds tick = next_tick_time();
    const std::optional<Nanoseconds> key = next_key_time();
    // A key edge switches the tone before a key or a tick at the same time.
    if (const auto edge = next_key_edge();
        edge && *edge <= until && *edge <= tick && (!key || *edge <= *key)) {
      now_ = std::max(now_, *edge);
      // Moved on even when the state turns out unchanged; otherwise the same edge would be found
      // for ever.
      key_sidetone_seen_ = now_;
      const bool down = (modem_status_read(*key_sidetone_) & modem_status_cts) != 0;
      if (down != key_sidetone_down_) {
        key_sidetone_down_ = down;
        speaker_on_ = down;
        record(SimEventKind::speaker, static_cast<int>(*key_sidetone_), down ? 1 : 0);
      }
      continue;
    }
    if (key && *key <= until && *key <= tick) {
      // An entry scripted in the past is due at once, and max keeps the clock from running
      // backwards for it.
      now_ = std::max(now_, *key);
      // Copied and counted off before delivery: the handler may schedule, which moves the vector's
      // elements, or wait, which must not deliver this entry again.
      const ScriptedInterrupt event = keys_[next_key_++];
      if (event.probe) {
        event.probe();
      } else if (event.is_key) {
        ++interrupts_delivered_;
        deliver_key(event.key);
      } else {
        ++interrupts_delivered_;
        deliver_interrupt(event.vector);
      }
      continue;
    }
    if (tick <= until) {
      now_ = std::max(now_, tick);
      // Counted before delivery, so a wait inside the tick handler goes on to the next tick.
      ++next_tick_number_;
      ++ticks_delivered_;
      ++interrupts_delivered_;
      deliver_tick();
      continue;
    }
    break;
  }
  now_ = std::max(now_, until);
}

void SimMachine::do_wait_until(Nanoseconds deadline) {
  if (shutdown_requested()) throw ShutdownRequested();
  ++timed_waits_;
  stall_check();
  // The earliest lateness whose start is not after the deadline is used up by this wait: one of 3
  // ms from 10 ms on makes a wait to 12 ms end at 15.
  if (!late_wakes_.empty() && late_wakes_.begin()->first <= deadline) {
    deadline += late_wakes_.begin()->second;
    late_wakes_.erase(late_wakes_.begin());
  }
  advance_to(deadline);
  if (shutdown_requested()) throw ShutdownRequested();
}

void SimMachine::stall_check() const {
  // With the last entry at 5 s and the default limit of 600 s, the program may wait up to 605 s.
  if (!input_pending() && now_ > last_scripted_ + idle_limit_) {
    char message[160];
    std::snprintf(message, sizeof message,
                  "simulated machine: the program waits for input, but nothing more is "
                  "scripted (virtual time %.3f s)",
                  static_cast<double>(now_) / 1e9);
    throw SimulationStalled(message);
  }
}

void SimMachine::do_idle_wait() {
  if (shutdown_requested()) throw ShutdownRequested();
  stall_check();
  const std::optional<Nanoseconds> key = next_key_time();
  const Nanoseconds tick = next_tick_time();
  advance_to(key ? std::min(*key, tick) : tick);
  if (shutdown_requested()) throw ShutdownRequested();
}

Machine::KeyLineWake SimMachine::do_key_line_wait(ComPort port, std::uint8_t status,
                                                  std::optional<Nanoseconds> deadline) {
  if (shutdown_requested()) throw ShutdownRequested();
  stall_check();
  // Probes are not counted, so one falling due during the wait does not end it.
  const std::uint64_t interrupts = interrupts_delivered_;
  for (;;) {
    // For a paddle this read also runs the keyer to now, so that the deadline next_line_change
    // asks for is up to date.
    const std::uint8_t now_status = modem_status_read(port);
    if (now_status != status) return {KeyLineWakeCause::edge, now_, now_status};
    if (deadline && now_ >= *deadline) return {KeyLineWakeCause::deadline, now_, now_status};
    Nanoseconds until = next_tick_time();
    if (const auto key = next_key_time()) until = std::min(until, *key);
    if (const auto edge = next_line_change(port, now_, (now_status & modem_status_cts) != 0)) {
      until = std::min(until, *edge);
    }
    if (deadline) until = std::min(until, *deadline);
    advance_to(until);
    if (shutdown_requested()) throw ShutdownRequested();
    if (interrupts_delivered_ != interrupts) {
      return {KeyLineWakeCause::interrupt, now_, modem_status_read(port)};
    }
  }
}

void SimMachine::tone_divisor_set(std::uint16_t divisor) {
  record(SimEventKind::tone_divisor, 0, divisor);
}

void SimMachine::speaker_set(bool on) {
  speaker_on_ = on;
  record(SimEventKind::speaker, 0, on ? 1 : 0);
}

void SimMachine::signal_schedule(const KeyedSignal& signal) {
  if (!recording_) return;
  // The size before the push is the index the signal is about to get, so the event goes first.
  record(SimEventKind::signal, 0, static_cast<int>(signals_.size()));
  signals_.push_back(signal);
}

void SimMachine::signals_silence() { record(SimEventKind::signals_silenced, 0, 0); }

void SimMachine::band_noise_set(std::optional<double> level_db) {
  band_noise_ = level_db;
  record(SimEventKind::band_noise, 0, level_db ? 1 : 0,
         level_db ? static_cast<int>(std::lround(*level_db * 100)) : 0);
}

void SimMachine::modem_control_write(ComPort port, std::uint8_t value) {
  modem_control_[port_index(port)] = value;
  record(SimEventKind::modem_control, static_cast<int>(port), value);
}

// Reading a paddle's port is what drives its keyer: levers due by now are applied once and
// dropped, then the keyer runs on to now. With recording off, the edges kept are those of this
// read alone.
std::uint8_t SimMachine::modem_status_read(ComPort port) {
  const std::size_t index = port_index(port);
  if (port_absent_[index]) return modem_status_absent;
  if (Paddle& paddle = paddles_[index]; paddle.keyer) {
    // The levers up to now, in order, then the keyer's own timing.
    Keyer& keyer = *paddle.keyer;
    keyer.send_unit_set(send_unit());
    if (!recording_) paddle.edges.clear();
    auto lever = paddle.levers.begin();
    for (; lever != paddle.levers.end() && lever->first <= now_; ++lever) {
      keyer.levers_set(lever->first, lever->second.first, lever->second.second, &paddle.edges);
    }
    paddle.levers.erase(paddle.levers.begin(), lever);
    keyer.run_to(now_, &paddle.edges);
    return keyer.down() ? modem_status_cts : 0;
  }
  const auto& timeline = cts_[index];
  auto it = timeline.upper_bound(now_);
  if (it == timeline.begin()) return 0;
  --it;
  return it->second ? modem_status_cts : 0;
}

// Replays the line from up and notes real changes only: down at 5, down at 8 and up at 12, seen at
// 10, gives 5.
std::optional<Nanoseconds> SimMachine::key_line_edge_time(ComPort port) const {
  const std::size_t index = port_index(port);
  if (port_absent_[index] || paddles_[index].keyer) return std::nullopt;
  std::optional<Nanoseconds> last;
  bool down = false;
  const auto& timeline = cts_[index];
  for (auto it = timeline.begin(); it != timeline.end() && it->first <= now_; ++it) {
    if (it->second != down) {
      down = it->second;
      last = it->first;
    }
  }
  return last;
}

void SimMachine::vector_written(Vector v) {
  record(SimEventKind::vector_written, 0, static_cast<int>(v));
}

void SimMachine::standard_output_write(std::string_view text) {
  if (!recording_) {
    Machine::standard_output_write(text);
    return;
  }
  record(SimEventKind::standard_output, 0, static_cast<int>(standard_output_.size()),
         static_cast<int>(text.size()));
  standard_output_ += text;
  Machine::standard_output_write(text);
}

int SimMachine::do_command_interpreter_run() {
  record(SimEventKind::command_interpreter, 0, 0);
  return 0;
}

void SimMachine::system_routine_ran(Vector v) {
  // Ticks come about 18 times a second, so they are counted instead of filling the event list.
  if (v == Vector::user_tick) {
    ++system_ticks_;
    return;
  }
  record(SimEventKind::system_interrupt, 0, static_cast<int>(v));
}

}  // namespace beeplo::platform
