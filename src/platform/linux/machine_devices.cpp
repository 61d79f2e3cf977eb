/*
 * Owns the devices behind a machine, two serial ports, the sound output and the trace, and passes
 * key edges and tone switches between them. open builds them in the order in which they need each
 * other, and discard undoes a failed start. Key changes come from the ports' listener calls or
 * from the program's status reads, and both lead to key_tone_follow, which switches the tone under
 * key_tone_lock_. finish detaches the listeners first, then closes the sound and last the trace;
 * finished_ makes the ending happen once.
 */
#include "platform/linux/machine_devices.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "platform/linux/precise_wait.h"

namespace beeplo::platform {

namespace {

SoundOutput sound_output_of(SidetoneStatus::Kind kind) {
  switch (kind) {
    case SidetoneStatus::Kind::playing:
      return SoundOutput::playing;
    case SidetoneStatus::Kind::unavailable:
      return SoundOutput::unavailable;
    case SidetoneStatus::Kind::none:
      return SoundOutput::none;
    case SidetoneStatus::Kind::wav:
      return SoundOutput::file;
  }
  // Reached just for a value outside the enumerators. Leaving out a default case lets the compiler
  // warn when a new kind has no case.
  return SoundOutput::unavailable;
}

}  // namespace

// Carries the time of an edge from key_line_changed to key_line_published without a lock. Both
// calls for one edge must therefore come on the same thread; edges on other threads have their own
// copy.
thread_local Nanoseconds MachineDevices::edge_time_ = 0;

// Returns null with the reason in error when a device cannot be opened. The steps after the trace
// go through discard when they fail, so a failed start takes back the trace file that it created.
std::unique_ptr<MachineDevices> MachineDevices::open(const DeviceOptions& options, Clock clock,
                                                     std::string& error, EdgeHeard edge_heard) {
  std::unique_ptr<MachineDevices> devices(new MachineDevices());
  MachineDevices& d = *devices;
  d.clock_ = clock;
  d.edge_heard_ = std::move(edge_heard);
  if (!options.trace_path.empty()) {
    std::string problem;
    struct stat status {};
    d.trace_path_ = options.trace_path;
    // Asked before the writer opens the file, as afterwards it would exist in either case. lstat
    // looks at the name itself, so even a link that leads nowhere counts as existing and is not
    // removed by discard.
    d.trace_created_ = ::lstat(options.trace_path.c_str(), &status) != 0;
    d.trace_ = TraceWriter::open(options.trace_path, problem);
    if (!d.trace_) {
      error = "--trace: " + problem;
      return nullptr;
    }
  }
  // Copies, so that the options given by the caller stay as they are. keyer_on makes a paddle
  // choice of both ports; without it, just a port that asks for a paddle is changed.
  std::array<ComDeviceChoice, 2> paddle_choices = {options.com1, options.com2};
  for (ComDeviceChoice& c : paddle_choices) {
    if (options.keyer_on || c.paddle) c = paddle_choice(c);
  }
  const std::array<const ComDeviceChoice*, 2> choices = {&paddle_choices[0], &paddle_choices[1]};
  try {
    // Made before the ports, because com_device_open is handed it for each port that it opens.
    d.mouse_levers_ = std::make_shared<TerminalLevers>();
  } catch (const std::runtime_error& e) {
    error = e.what();
    d.discard();
    return nullptr;
  }
  // Where the machine's clock has its 0 on the monotonic clock.
  const Nanoseconds origin = monotonic_ns() - d.clock_();
  // The callbacks below keep this plain pointer. It stays valid when the unique_ptr is returned,
  // since the object itself does not move.
  MachineDevices* self = &d;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // Ports are numbered from 1 in the trace and in key_sidetone_, where 0 means no port.
    const auto number = static_cast<std::uint8_t>(i + 1);
    PaddleKey::Hooks hooks;
    hooks.levers = [self, number, origin](Nanoseconds at, std::uint8_t levers) {
      // The hook's time is on the monotonic clock, the trace's on the machine's. If the monotonic
      // clock showed 5000 when the machine's showed 200, origin is 4800, and a change at 5100 is
      // traced at 300.
      self->trace(at - origin, TraceKind::levers, number, levers);
    };
    hooks.output = [self, number, origin](Nanoseconds at, bool down) {
      self->trace(at - origin, TraceKind::keyer, number, down ? 1 : 0);
    };
    KeyerSettings keyer = options.keyer;
    // A port that asks for a paddle by itself, without the keyer option, gets this mode; the other
    // keyer settings are kept.
    if (!options.keyer_on && choices[i]->paddle) keyer.mode = KeyerMode::iambic_b;
    // Both ports on one device share it, as two readers of one pipe would
    // each miss what the other took.
    if (i == 1 && *choices[1] == *choices[0]) {
      // Going around the other branch also keeps the shared device's warning and paddle from being
      // listed twice.
      d.ports_[1] = d.ports_[0];
    } else {
      std::string problem;
      std::string warning;
      try {
        d.ports_[i] =
            com_device_open(*choices[i], d.mouse_, problem, warning, d.mouse_levers_, keyer, hooks);
      } catch (const std::runtime_error& e) {
        // The port is still null after an exception, so the test below handles it like a device
        // that was refused.
        problem = e.what();
      }
      const std::string option = i == 0 ? "--com1: " : "--com2: ";
      if (!d.ports_[i]) {
        error = option + problem;
        d.discard();
        return nullptr;
      }
      if (!warning.empty()) d.warnings_.push_back(option + warning);
      // The list holds plain pointers; ports_ owns the devices.
      if (auto* paddle = dynamic_cast<PaddleKey*>(d.ports_[i].get())) d.paddles_.push_back(paddle);
    }
    if (choices[i]->kind == ComDeviceChoice::Kind::mouse) d.mouse_in_use_ = true;
    if (choices[i]->kind == ComDeviceChoice::Kind::keyboard && choices[i]->key) {
      d.keyboard_port_keys_[i] = choices[i]->key;
      if (auto* paddle = dynamic_cast<PaddleKey*>(d.ports_[i].get())) {
        // The cast is not checked at run time: it relies on a paddle on the keyboard having
        // TerminalLevers as its source. Such a choice must also have a second key, which is
        // dereferenced below.
        d.keyboard_levers_[i] = static_cast<TerminalLevers*>(paddle->source().get());
        d.keyboard_second_keys_[i] = choices[i]->second_key;
        // A key that serves both ports is listed once.
        if (std::find(d.keyboard_keys_.begin(), d.keyboard_keys_.end(), *choices[i]->second_key) ==
            d.keyboard_keys_.end()) {
          d.keyboard_keys_.push_back(*choices[i]->second_key);
        }
      }
      if (d.keyboard_keys_.empty()) d.keyboard_option_ = i == 0 ? "--com1" : "--com2";
      if (std::find(d.keyboard_keys_.begin(), d.keyboard_keys_.end(), *choices[i]->key) ==
          d.keyboard_keys_.end()) {
        d.keyboard_keys_.push_back(*choices[i]->key);
      }
    }
  }
  // Done after both ports are in place, because key_line_changed goes through ports_ and may be
  // called as soon as a listener is set. A shared device just gets the same listener twice.
  for (const auto& port : d.ports_) port->listener_set(&d);
  try {
    d.drain_ = std::make_unique<KeyLineDrain>(
        std::vector<std::shared_ptr<ComDevice>>{d.ports_[0], d.ports_[1]});
  } catch (const std::runtime_error& e) {
    error = e.what();
    d.discard();
    return nullptr;
  }
  SidetoneReport report = [self](const SidetoneStatus& status) {
    const Nanoseconds now = self->clock_();
    // Atomic, as the sound output may report from a thread of its own while the program asks for
    // the state.
    self->sound_output_.store(sound_output_of(status.kind));
    switch (status.kind) {
      case SidetoneStatus::Kind::playing:
        self->trace(now, TraceKind::audio_playing, 0,
                    static_cast<std::uint32_t>(status.latency / 1000));
        break;
      case SidetoneStatus::Kind::unavailable:
        // Not cleared when the sound plays later, so sound_notice still tells of the gap at the
        // end.
        self->sound_missed_.store(true);
        self->trace(now, TraceKind::audio_unavailable);
        break;
      case SidetoneStatus::Kind::none:
        self->trace(now, TraceKind::audio_none);
        break;
      case SidetoneStatus::Kind::wav:
        self->trace(now, TraceKind::audio_wav);
        break;
    }
  };
  std::string problem;
  // Kept for sound_notice, which names the device that could not be played.
  d.audio_ = options.audio;
  d.sidetone_ =
      sidetone_sink_open(options.audio, options.sound, origin, std::move(report), problem);
  if (!d.sidetone_) {
    error = "--audio: " + problem;
    d.discard();
    return nullptr;
  }
  return devices;
}

MachineDevices::~MachineDevices() {
  std::string ignored;
  // Does nothing after an earlier finish or discard. Problems found this late have nobody to go
  // to, so a caller who wants them must call finish first.
  finish(ignored);
}

void MachineDevices::listeners_detach() {
  // Cleared before the listeners go, so that an edge still on its way finds no port to follow and
  // leaves the tone alone.
  key_sidetone_.store(0);
  for (const auto& port : ports_) {
    // discard can get here before both ports were opened, so an entry may be null.
    if (port) port->listener_set(nullptr);
  }
}

bool MachineDevices::finish(std::string& error) {
  // A second call reports success and adds no text, even when the first one found problems.
  if (finished_) return true;
  finished_ = true;
  // Listeners and drain go first, so that no edge posts to the sound output while it is being
  // finished.
  listeners_detach();
  drain_.reset();
  std::vector<std::string> problems;
  if (sidetone_) {
    std::string problem;
    if (!sidetone_->finish(clock_(), problem)) problems.push_back(problem);
    // Needs both the sound output and the trace, so it comes after the one has finished and before
    // the other is closed.
    if (const std::uint64_t late = sidetone_->late_events()) {
      trace(clock_(), TraceKind::audio_late, 0, static_cast<std::uint32_t>(late));
    }
    sidetone_.reset();
  }
  if (trace_) {
    std::string problem;
    if (!trace_->close(problem)) problems.push_back(problem);
    trace_.reset();
  }
  for (const std::string& problem : problems) {
    // One line for each problem, the form that linux_machine_run takes apart again.
    if (!error.empty()) error += '\n';
    error += problem;
  }
  return problems.empty();
}

std::string MachineDevices::sound_notice() const {
  if (!sound_missed_.load()) return "";
  const std::string output = audio_.kind == AudioChoice::Kind::device
                                 ? "the sound device " + audio_.path
                                 : std::string("the system's sound output");
  return "no sound: " + output +
         " could not be played, so the run was silent (see that a sound device is there: pactl "
         "info, aplay -l; or write the sound to a file with --audio wav:FILE)";
}

// Ends a start that failed, without reporting problems of its own. Setting finished_ keeps the
// destructor from finishing the same devices again.
void MachineDevices::discard() {
  if (finished_) return;
  finished_ = true;
  listeners_detach();
  drain_.reset();
  if (sidetone_) sidetone_->discard();
  sidetone_.reset();
  drain_.reset();
  trace_.reset();
  // Removes the trace just when its name was free before the start and is now a regular file, so
  // an older file, a link or a device given to --trace is left in place.
  if (trace_created_) {
    struct stat status {};
    if (::lstat(trace_path_.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      ::unlink(trace_path_.c_str());
    }
  }
}

void MachineDevices::signal_schedule(const KeyedSignal& signal) {
  // Nothing is kept for an output that will never sound.
  if (!sound_heard(sound_output())) return;
  sidetone_->signal_schedule(signal);
}

void MachineDevices::signals_silence() { sidetone_->signals_silence(clock_()); }

void MachineDevices::band_noise_set(std::optional<double> level_db) {
  sidetone_->band_noise_set(clock_(), level_db);
}

void MachineDevices::tone_divisor_set(std::uint16_t divisor) {
  // Read once, so that the sound and the trace carry the same time.
  const Nanoseconds now = clock_();
  sidetone_->post({now, ToneEventKind::divisor, divisor});
  trace(now, TraceKind::tone_divisor, 0, divisor);
}

void MachineDevices::speaker_set(bool on) {
  // While the key's edges switch the tone, the program's switch follows a
  // sample of the key that an edge may have overtaken: one against the key
  // as it is now is stale, and is dropped. The look and the switch go
  // together, under the lock an edge's switch takes too.
  const std::lock_guard<std::mutex> lock(key_tone_lock_);
  // Example: the key has just gone down and its edge has switched the tone on, but the program
  // still acts on an older sample and asks for off. key_tone_down_ is true, on is false, and the
  // request is dropped.
  if (key_sidetone_.load() != 0 && key_tone_down_.load() != on) return;
  const Nanoseconds now = clock_();
  sidetone_->post({now, on ? ToneEventKind::on : ToneEventKind::off, 0});
  trace(now, on ? TraceKind::tone_on : TraceKind::tone_off);
}

void MachineDevices::modem_control_write(ComPort port, std::uint8_t value) {
  const Nanoseconds now = clock_();
  ports_[index(port)]->modem_control_write(value, now);
  // Stamped when it was asked for, with how long the device took: the
  // lines change when the call returns.
  trace(now, TraceKind::modem_control, static_cast<std::uint8_t>(port), value, clock_() - now);
}

std::uint8_t MachineDevices::modem_status_read(ComPort port) {
  Nanoseconds now = clock_();
  const std::uint8_t status = ports_[index(port)]->modem_status_read(now);
  std::uint8_t& last = last_status_[index(port)];
  // Changes are compared for the trace alone; last is brought up to date below whether or not
  // there is one.
  if (status != last && trace_) {
    // Stamped after the reading: a change is never traced before the
    // device took it (key_line_changed stamps before it publishes).
    now = clock_();
    const auto number = static_cast<std::uint8_t>(port);
    const bool absent = status == modem_status_absent;
    const bool was_absent = last == modem_status_absent;
    if (absent != was_absent) {
      const TraceKind kind = !absent                         ? TraceKind::port_present
                             : ports_[index(port)]->denied() ? TraceKind::port_denied
                                                             : TraceKind::port_absent;
      trace(now, kind, number);
    }
    // The exclusive or leaves the bits that changed, so a change of another line is not traced as
    // one of CTS.
    if (((status ^ last) & modem_status_cts) != 0) {
      trace(now, TraceKind::cts, number, (status & modem_status_cts) != 0 ? 1 : 0);
    }
  }
  last = status;
  // A device that reports no edges is followed through these reads, so its tone changes as often
  // as the program looks. One that reports them is handled in key_line_changed.
  if (key_sidetone_.load(std::memory_order_acquire) == static_cast<std::uint8_t>(port) &&
      !ports_[index(port)]->reports_edges()) {
    key_tone_follow(static_cast<std::uint8_t>(port), status, now);
  }
  return status;
}

void MachineDevices::key_sidetone_set(std::optional<ComPort> port) {
  // Following stops while the new port is read. The key's state is stored before the port's number
  // is released, so a thread that sees the number with acquire also sees the state that belongs to
  // it.
  key_sidetone_.store(0, std::memory_order_release);
  if (!port) return;
  const std::uint8_t status = ports_[index(*port)]->modem_status_read(clock_());
  // The state at the start posts no tone by itself; key_tone_follow acts on a change from it.
  key_tone_down_.store(status != modem_status_absent && (status & modem_status_cts) != 0);
  key_sidetone_.store(static_cast<std::uint8_t>(*port), std::memory_order_release);
}

std::vector<Machine::KeyLineEdge> MachineDevices::edges(ComPort port) const {
  std::vector<Machine::KeyLineEdge> edges;
  if (!reports_edges(port)) return edges;
  const std::lock_guard lock(edges_mutex_);
  const EdgeRing& ring = port_edges_[index(port)];
  // count is the number of edges since the start and does not wrap at the ring's size. With 4
  // places and a count of 6, kept is 4 and n runs from 2 to 5, which reads places 2, 3, 0 and 1,
  // oldest first.
  const std::uint64_t kept = std::min<std::uint64_t>(ring.count, ring.edges.size());
  for (std::uint64_t n = ring.count - kept; n < ring.count; ++n) {
    edges.push_back(ring.edges[n % ring.edges.size()]);
  }
  return edges;
}

void MachineDevices::key_line_changed(ComDevice& device, std::uint8_t status) {
  // Taken before waiting for the lock, so that the wait does not shift the edge's time.
  edge_time_ = clock_();
  {
    const bool down = status != modem_status_absent && (status & modem_status_cts) != 0;
    const std::lock_guard lock(edges_mutex_);
    for (std::size_t i = 0; i < ports_.size(); ++i) {
      // The loop goes on after a match, because one device may serve both ports and then both
      // rings get the edge.
      if (ports_[i].get() != &device) continue;
      EdgeRing& ring = port_edges_[i];
      ring.edges[ring.count % ring.edges.size()] = {edge_time_, down};
      ++ring.count;
    }
  }
  const std::uint8_t port = key_sidetone_.load(std::memory_order_acquire);
  // The edge is recorded above in any case; it moves the tone just when its device is the port
  // being followed.
  if (port == 0 || ports_[port - 1u].get() != &device) return;
  key_tone_follow(port, status, edge_time_);
}

void MachineDevices::key_line_published(ComDevice&) {
  // The callback is optional. It gets the time that key_line_changed stamped, not the time of this
  // call.
  if (edge_heard_) edge_heard_(edge_time_);
}

void MachineDevices::key_tone_follow(std::uint8_t port, std::uint8_t status, Nanoseconds now) {
  const bool down = status != modem_status_absent && (status & modem_status_cts) != 0;
  const std::lock_guard<std::mutex> lock(key_tone_lock_);
  // exchange stores the new state and returns the old one, so a repeated state posts nothing. The
  // lock is held until the switch is posted, which keeps the order of the posts the same as that
  // of the states.
  if (key_tone_down_.exchange(down) == down) return;
  sidetone_->post({now, down ? ToneEventKind::on : ToneEventKind::off, 0});
  trace(now, down ? TraceKind::tone_on : TraceKind::tone_off, port);
}

void MachineDevices::display_mode_traced(std::uint8_t mode, bool switched) {
  trace(clock_(), switched ? TraceKind::display_mode : TraceKind::display_refused, 0, mode);
}

void MachineDevices::graphics_traced(bool sixel, int cell_width, int cell_height) {
  // Packs both sizes into one number, the width in the upper 16 bits: a cell of 10 by 20 gives 10
  // * 65536 + 20 = 655380. Without sixel the trace gets 0 in its place.
  const auto cell =
      static_cast<std::uint32_t>((cell_width & 0xFFFF) << 16 | (cell_height & 0xFFFF));
  trace(clock_(), TraceKind::graphics, sixel ? 2 : 1, sixel ? cell : 0);
}

}  // namespace beeplo::platform
