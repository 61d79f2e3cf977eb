// The platform contract: every machine facility the program logic uses.
//
// The program is written against a PC: a 2000-cell text screen, a keyboard
// interrupt that feeds a keyboard buffer, a timer tick, a speaker, the modem
// lines of two serial ports, display modes and the console services. A
// `Machine` provides all of that; the program reaches it only through
// `machine()`. Two machines implement it: the simulated machine of the tests
// (virtual clock, scripted input, recorded output) and the Linux machine
// (terminal, threads, sound card, serial ports).
//
// Interrupt model. Interrupt-level events (a key, a timer tick) are delivered
// by calling the handler in the matching vector while holding the interrupt
// lock. The main flow takes the same lock (`interrupts_disable`) where the
// PC would clear the interrupt flag, so a handler never runs in the middle of
// such a section. Like the flag it stands for, disabling nests on a thread,
// and nothing may wait while the lock is held: with interrupts disabled no
// key and no tick could come, so a wait there is a fault of the program,
// reported at once (`InterruptLockError` on the simulated machine, an abort
// with a message on Linux) instead of hanging. The hardware-like state
// (cells, keyboard buffer, cursor, vectors) lives in this base class and is
// shared by both machines.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "platform/cell.h"
#include "platform/graphics_page.h"
#include "platform/keyed_signal.h"

namespace beeplo::platform {

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;
inline constexpr int screen_cell_count = screen_columns * screen_rows;

// Time on the machine's monotonic clock, in nanoseconds since it started.
using Nanoseconds = std::int64_t;

// The PC timer: a 1193182 Hz input clock; the BIOS tick every 65536 periods.
inline constexpr std::int64_t timer_clock_hz = 1193182;
inline constexpr std::int64_t timer_ticks_divisor = 65536;

// Time of the n-th timer tick after the clock's start (exact, no drift).
constexpr Nanoseconds tick_time_ns(std::int64_t tick_number) {
  __extension__ using Wide = __int128;
  return static_cast<Nanoseconds>(static_cast<Wide>(tick_number) * timer_ticks_divisor *
                                  1'000'000'000 / timer_clock_hz);
}

// The CRT controller base port that the BIOS reports for a colour adapter.
inline constexpr std::uint16_t crt_port_colour = 0x3D4;
inline constexpr std::uint16_t crt_port_monochrome = 0x3B4;

// The modes of the display facility, by their PC video mode numbers.
enum class DisplayMode : std::uint8_t {
  text_80x25 = 2,         // the program's text mode
  text_80x25_colour = 3,  // the operator's mode at start, on both machines
  graphics_640x200 = 6,   // two colours, for the telegraph recorder
};

// The graphics mode's foreground colour (lit pixels and text).
inline constexpr std::uint8_t graphics_foreground = 1;

// The cursor-type bit that hides the cursor: bit 5 of the start line.
inline constexpr std::uint16_t cursor_type_hidden = 0x2000;

// The interrupt vectors that the program takes over while it runs.
enum class Vector : std::uint8_t {
  divide_error = 0x00,
  print_screen = 0x05,
  keyboard = 0x09,
  user_tick = 0x1C,
  ctrl_break = 0x23,
  critical_error = 0x24,
};
inline constexpr std::array<Vector, 6> hooked_vectors = {
    Vector::divide_error, Vector::print_screen, Vector::keyboard,
    Vector::user_tick,    Vector::ctrl_break,   Vector::critical_error};

// An interrupt routine. Handlers are plain functions so that a vector can be
// saved and written back exactly.
using InterruptHandler = void (*)();

// One key as the keyboard hardware reports it: the raw scan code read from the
// keyboard port, and the keyboard-buffer entry (character low, scan code high)
// that the system's keyboard routine appends for it; 0 appends nothing (a
// release, a shift key).
struct KeyEvent {
  std::uint8_t scan_code = 0;
  std::uint16_t buffer_entry = 0;
};

// The serial ports of the key interface.
enum class ComPort : std::uint8_t { com1 = 1, com2 = 2 };

// Modem control register bits and the modem status bit the program reads.
inline constexpr std::uint8_t modem_control_dtr = 0x01;
inline constexpr std::uint8_t modem_control_rts = 0x02;
inline constexpr std::uint8_t modem_status_cts = 0x10;
// What a port that does not answer reads as.
inline constexpr std::uint8_t modem_status_absent = 0xFF;

// The block of the console's buffered line input: the most bytes allowed
// (characters plus the closing CR), the count typed (without the CR), text.
struct LineInputBlock {
  std::uint8_t maximum = 0;
  std::uint8_t count = 0;
  std::array<std::uint8_t, 82> text{};
};

// The PC keyboard buffer: a ring of 16 two-byte entries; empty when head
// equals tail, so it holds at most 15 keys. Accessed with interrupts disabled.
struct KeyboardBuffer {
  static constexpr std::size_t size = 16;
  std::array<std::uint16_t, size> entries{};
  std::size_t head = 0;
  std::size_t tail = 0;

  bool empty() const { return head == tail; }
  bool full() const { return (tail + 1) % size == head; }
  // Appends an entry; false when the buffer is full (the key is lost).
  bool push(std::uint16_t entry);
  // Takes the oldest entry; the buffer must not be empty.
  std::uint16_t pop();
  void clear() { tail = head; }
};

// Sees what a machine's own routines do that the program never reads back:
// the vectors written and the system's own interrupt routines run. The
// simulated machine records them for the tests; nothing else attaches one.
class MachineRecorder {
 public:
  virtual ~MachineRecorder();
  virtual void vector_written(Vector v) = 0;
  // The routine a vector held at start ran (the tick's, or another's).
  virtual void system_routine_ran(Vector v) = 0;
  // The graphics page was cleared; a pixel was set in a colour.
  virtual void graphics_cleared() = 0;
  virtual void pixel_written(int x, int y, std::uint8_t colour) = 0;
};

// Thrown out of the machine's waits once the operator's system has asked the
// program to end (SIGTERM, SIGHUP): the program unwinds to its shutdown,
// which then runs as after a confirmed exit.
class ShutdownRequested : public std::exception {
 public:
  const char* what() const noexcept override { return "shutdown requested"; }
};

// A fault of the program found by the machine: a wait, a console read or a
// request that would wait for the machine's threads while the calling
// thread has interrupts disabled, or an enable without a disable.
class InterruptLockError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class Machine {
 public:
  // The mode the operator's screen is in when a machine starts.
  static constexpr DisplayMode start_display_mode = DisplayMode::text_80x25_colour;

  Machine();
  virtual ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // ---- Text screen: 2000 cells, row by row. Indices outside the screen
  // are ignored on write and read as character 0 in attribute 0.
  void cell_write(int index, Cell cell) {
    if (index >= 0 && index < screen_cell_count) {
      cells_[static_cast<std::size_t>(index)].store(cell.word(), std::memory_order_relaxed);
      drawn();
    }
  }
  Cell cell_read(int index) const {
    if (index < 0 || index >= screen_cell_count) return {0, 0};
    return Cell::of_word(cells_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed));
  }
  // The BIOS word naming the active CRT controller.
  virtual std::uint16_t crt_controller_port() const { return crt_port_colour; }
  // Selects the display page; there is only page 0, so nothing changes.
  void display_page_select(std::uint8_t) {}
  // Cursor type as the BIOS word: start scan line high, end scan line low;
  // bit 5 of the start line hides the cursor.
  virtual void cursor_type_set(std::uint16_t cursor_type);
  std::uint16_t cursor_type() const { return cursor_type_.load(); }
  // Cursor position on page 0, 0-based.
  void cursor_position_set(int row, int column);
  int cursor_row() const { return cursor_row_.load(); }
  int cursor_column() const { return cursor_column_.load(); }

  // ---- Display facility.
  // The mode in effect; at start the operator's own mode.
  DisplayMode display_mode() const { return display_mode_.load(); }
  // Switches the mode; false when the machine refuses it. Switching back to
  // the mode found at start gives the operator's screen back (on Linux it
  // waits for the terminal's threads, so not with interrupts disabled).
  bool display_mode_set(DisplayMode mode) {
    wait_allowed_check("display_mode_set");
    return do_display_mode_set(mode);
  }
  // The graphics page (graphics_640x200), kept apart from the cells: the
  // switch to the mode clears it, as the PC's mode set does, and switching
  // back leaves the cells as they were.
  const GraphicsPage& graphics_page() const { return graphics_page_; }
  GraphicsPage& graphics_page() { return graphics_page_; }
  // Every pixel dark and no text on the page.
  void graphics_clear();
  // Text at a 0-based row and column in a text colour, in either mode. In
  // text mode it writes cells with the colour as their attribute; in the
  // graphics mode it goes into the page's text cells, in front of their
  // pixels (a non-zero colour is the page's foreground).
  void display_text(int row, int column, std::uint8_t colour, std::string_view text);
  // One pixel in a colour: bit 0 set is the foreground (lit), clear the
  // background. Outside the page nothing happens. A store into the page
  // and nothing else: it never waits, so a timed loop may call it. Only the
  // first change after the page's reader took its changes is told
  // (graphics_changed).
  void pixel_set(int x, int y, std::uint8_t colour) {
    const bool unchanged = !graphics_page_.changed();
    graphics_page_.pixel_write(x, y, (colour & graphics_foreground) != 0);
    if (unchanged && graphics_page_.changed()) graphics_changed();
    if (recorder_ != nullptr) recorder_->pixel_written(x, y, colour);
  }

  // ---- Interrupts.
  InterruptHandler vector(Vector v) const;
  // Write a vector; the caller holds the interrupt lock.
  void vector_set(Vector v, InterruptHandler handler);
  // The lock that stands for disabled interrupts. Disabling again on the
  // same thread nests; the lock is released at the outermost enable. An
  // enable on a thread that has not disabled is a fault of the program.
  void interrupts_disable();
  void interrupts_enable();
  // Whether the calling thread has interrupts disabled.
  bool interrupts_disabled() const {
    return interrupt_lock_owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }
  // While a keyboard interrupt is being delivered: its scan code.
  std::uint8_t keyboard_port_read() const { return keyboard_port_; }
  // Keyboard acknowledge and end of interrupt: nothing to do off a PC.
  void keyboard_acknowledge() {}
  void end_of_interrupt() {}
  // The system's keyboard routine, the one vector 09h holds at start: it
  // appends the current key's buffer entry to the keyboard buffer.
  static void system_keyboard_routine();
  // Whether the system's keyboard routine sees Ctrl held, so that Ctrl with
  // a letter makes its control character (Ctrl-W: 0x17). Off at start: the
  // program's keyboard handler drops every Ctrl press, so the routine makes
  // the letter alone (Ctrl-W types w), as a terminal, which sends Ctrl with
  // a key as one character, must have it too. A screen of the program that
  // takes Ctrl with a letter as a key of its own turns it on while it runs.
  void ctrl_letters_set(bool on) { ctrl_letters_.store(on, std::memory_order_relaxed); }
  bool ctrl_letters() const { return ctrl_letters_.load(std::memory_order_relaxed); }
  // The keyboard buffer; touch only with interrupts disabled (or from a
  // handler, which runs with them disabled).
  KeyboardBuffer& keyboard_buffer() { return keyboard_buffer_; }

  // Whether the keyboard buffer can take another key. A machine whose keys
  // come as a stream (a terminal's paste) delivers the next one only then,
  // and is told when a key was taken (keyboard_room_made).
  bool keyboard_room();

  // ---- Console services, built on the keyboard buffer and the cells. The
  // reads wait for keys, so not with interrupts disabled.
  bool console_char_waiting();
  // Reads one character without echo, waiting for it; an extended key reads
  // as 0 followed by its scan code.
  std::uint8_t console_read();
  // Empties the type-ahead buffer: the keys typed before the screen last
  // changed go. Those typed since were typed at what the screen shows now
  // (a box or a prompt drawn just before the program asks for a key) and
  // stay, so a key is never lost for coming a moment before the program
  // looks for it.
  void console_flush();
  // Whether the key with this number (keys_stored() when it came) is
  // type-ahead: typed before the screen last changed.
  bool key_before_screen(std::uint64_t number) const {
    return number <= keys_when_drawn_.load(std::memory_order_relaxed);
  }
  // How many keys have been put in the keyboard buffer so far.
  std::uint64_t keys_stored() const { return keys_stored_.load(std::memory_order_relaxed); }
  // Buffered line input with echo at the cursor: Backspace removes the last
  // character, Enter ends the line, a character beyond the maximum beeps.
  // The text ends with CR in the block.
  void console_read_line(LineInputBlock& block);
  // Teletype output of one character at the cursor, keeping the cell's
  // attribute; CR, LF, BEL and Backspace act as on a teletype.
  void console_write(std::uint8_t c);
  // A short beep (the console's answer to a refused character).
  virtual void console_beep() {}

  // ---- Time. Waits only with interrupts enabled: they go on meanwhile.
  virtual Nanoseconds now() const = 0;
  // Waits until the deadline on the monotonic clock.
  void wait_until(Nanoseconds deadline) {
    wait_allowed_check("wait_until");
    do_wait_until(deadline);
  }
  // For polling loops that are not timing loops: waits until the next
  // interrupt (a key or a timer tick) or a shutdown request, however long
  // that takes; at once when an interrupt came since the last idle wait
  // ended. So a loop may wait here only for what an interrupt brings.
  void idle_wait() {
    wait_allowed_check("idle_wait");
    idle_waits_.fetch_add(1, std::memory_order_relaxed);
    do_idle_wait();
  }
  // How many idle and key-line waits the program has begun: a timing loop
  // that finds the count changed knows the program waited for something
  // in between (a pause, a dialog, an idle).
  std::uint64_t idle_waits() const { return idle_waits_.load(std::memory_order_relaxed); }
  // For the waits at the key, which are not timing loops either: waits
  // until an interrupt (a key or a tick, as idle_wait), a change of the
  // port's modem status from `status` (the key line's edge, as the machine
  // delivers it), the deadline, or a shutdown request, whichever comes
  // first; at once when an interrupt came since the last idle or key-line
  // wait ended, or the port already reads otherwise. Says what ended it,
  // when (an edge: when the machine took it; on the machine's clock) and
  // the port's status then.
  enum class KeyLineWakeCause : std::uint8_t { interrupt, edge, deadline };
  struct KeyLineWake {
    KeyLineWakeCause cause = KeyLineWakeCause::deadline;
    Nanoseconds time = 0;
    std::uint8_t status = 0;
  };
  // When the port's key line last changed, as the machine took the edge
  // (on its clock): a loop that comes to the key late (it was busy) knows
  // when the key really went down. Nothing while no edge came, or where the
  // port's device reports no edges (a serial port, seen to change only
  // when it is read).
  virtual std::optional<Nanoseconds> key_line_edge_time(ComPort port) const = 0;
  KeyLineWake key_line_wait(ComPort port, std::uint8_t status,
                            std::optional<Nanoseconds> deadline) {
    wait_allowed_check("key_line_wait");
    idle_waits_.fetch_add(1, std::memory_order_relaxed);
    return do_key_line_wait(port, status, deadline);
  }
  // Whether the program has been asked to end. Once it has, wait_until and
  // idle_wait throw ShutdownRequested; the shutdown itself must not wait.
  bool shutdown_requested() const { return shutdown_requested_.load(); }
  void shutdown_request() { shutdown_requested_.store(true); }
  // How late a timed wait may start and still be chained to the deadline of
  // the one before it, so that lateness does not add up over a run.
  virtual Nanoseconds timing_chain_slack() const { return 0; }
  // A timed wait of a send schedule woke this much later than its deadline
  // (the Linux machine traces it as "late us N").
  virtual void timing_late(Nanoseconds) {}
  // A line of the program's own for the trace (the Linux machine writes it
  // as "note TEXT", its control bytes as \xNN): how a trainer read an over,
  // live and whole, say. Not for a timed path: it may allocate.
  virtual void trace_note(std::string_view) {}
  // The calling thread, the one that keys and samples, runs at real-time
  // priority from now on (true) or as before (false), where the system
  // allows it; where it does not, nothing changes and nothing is said.
  virtual void timing_priority_set(bool) {}

  // ---- Sounder.
  virtual void tone_divisor_set(std::uint16_t divisor) = 0;
  virtual void speaker_set(bool on) = 0;
  // The sidetone on the key's edge. While a port is given, the machine
  // switches the tone itself on every edge of that port's key line as it
  // delivers it (the key down: on; up, or the port stops answering: off),
  // at once, without waiting for the program's next key sample; the
  // program's own tone switches then confirm what it did (and still take
  // effect, the last switch winning). Edges from the call on count; the
  // tone is left as it is when following starts or stops. A keyer between
  // the paddles and the key line drives it the same way: the tone follows
  // the key line's state as the machine delivers it. Nothing: the program
  // alone switches the tone.
  void key_sidetone_set(std::optional<ComPort> port) {
    key_sidetone_port_.store(port ? static_cast<std::uint8_t>(*port) : 0);
    do_key_sidetone_set(port);
  }
  std::optional<ComPort> key_sidetone() const {
    const std::uint8_t port = key_sidetone_port_.load();
    if (port == 0) return std::nullopt;
    return static_cast<ComPort>(port);
  }

  // ---- Signals scheduled ahead (keyed_signal.h): other stations mixed
  // into the sidetone's sound, and band noise. For the interactive
  // trainers' loops, not for the timed paths: scheduling may allocate.
  // A signal is scheduled before its start; one whose start has passed
  // sounds as soon as it can, whole.
  virtual void signal_schedule(const KeyedSignal& signal) = 0;
  // Every signal scheduled so far falls silent now (one that sounds ends
  // with its edge); signals scheduled later are not touched.
  virtual void signals_silence() = 0;
  // Band noise from now on: its level against the sidetone's (the noise's
  // power in the receiver's passband against the tone's), or off.
  virtual void band_noise_set(std::optional<double> level_db) = 0;
  // Whether the sound is heard; on Linux the sound device is opened in the
  // background, so this may change while the program runs.
  virtual SoundOutput sound_output() const = 0;

  // ---- Serial ports: modem control (DTR, RTS) and status (CTS).
  virtual void modem_control_write(ComPort port, std::uint8_t value) = 0;
  virtual std::uint8_t modem_status_read(ComPort port) = 0;
  // The program's send unit (one Morse unit of its sender): a paddle's
  // keyer in the key line keys at it unless given a speed of its own.
  // Kept within 10 ms to 600 ms (120 to 2 words per minute). One atomic
  // store: the key samples say it each time.
  void send_unit_set(Nanoseconds unit) {
    send_unit_.store(unit < send_unit_min   ? send_unit_min
                     : unit > send_unit_max ? send_unit_max
                                            : unit,
                     std::memory_order_relaxed);
  }
  Nanoseconds send_unit() const { return send_unit_.load(std::memory_order_relaxed); }
  static constexpr Nanoseconds send_unit_min = 10'000'000;
  static constexpr Nanoseconds send_unit_max = 600'000'000;

  // ---- Operating system services.
  // Standard output. While the program's screen is shown it is written like
  // teletype output at the cursor; once the operator's screen is back it goes
  // to the process's standard output.
  virtual void standard_output_write(std::string_view text);
  // A message to the operator outside the program's screen, given once the
  // operator's screen is back (a failure at exit): one line, without its
  // line end. The Linux machine writes it to standard error after the
  // program's name, its control bytes made visible.
  void message_write(std::string_view line) { process_message_write(line); }
  virtual std::int64_t calendar_seconds() const = 0;
  // The current directory in full; nothing when it cannot be determined.
  virtual std::optional<std::string> current_directory() const = 0;
  // Runs the command interpreter and waits for it; its exit status.
  int command_interpreter_run() {
    wait_allowed_check("command_interpreter_run");
    return do_command_interpreter_run();
  }

  // Files. Reads up to into.size() bytes of an existing file that can be
  // opened for reading and writing; nothing when it cannot be opened.
  struct FileRead {
    std::size_t bytes_read = 0;
    bool read_error = false;
  };
  virtual std::optional<FileRead> file_read_existing(const std::string& path,
                                                     std::span<std::uint8_t> into);
  // Reads the whole of a regular file for reading only (the system's data
  // files belong to root and are not writable); nothing when it is
  // missing, not a regular file, cannot be read, or holds more than
  // bytes_max bytes.
  virtual std::optional<std::string> file_read(const std::string& path, std::size_t bytes_max);
  // The size of the regular file at path (links followed); nothing when
  // there is none.
  virtual std::optional<std::uint64_t> file_size(const std::string& path);
  // Replaces a file's whole content, creating it if missing. Either the new
  // content is in place or the old file is unchanged; false on any failure.
  virtual bool file_replace(const std::string& path, std::span<const std::uint8_t> bytes);
  // Why the last file_replace failed, in the system's words ("Is a
  // directory"); empty after one that worked.
  const std::string& file_replace_failure() const { return file_replace_failure_; }
  // A file that other copies of the program change too (TRAINERS.INI):
  // calls `update` with the file as it is now (nothing when it is missing
  // or cannot be read in bytes_max) and replaces the file with the text it
  // returns; false when it returns nothing or the write fails. The Linux
  // machine holds an advisory lock on the file's folder meanwhile (another
  // copy waits) and writes through a temporary file of a name of its own;
  // this one reads and replaces as file_read and file_replace do.
  using FileUpdate = std::function<std::optional<std::string>(const std::optional<std::string>&)>;
  virtual bool file_update_shared(const std::string& path, std::size_t bytes_max,
                                  const FileUpdate& update);

  // Files the operator names (the practice texts), by the name as typed:
  // text in code page 437, whose characters from 0x80 on reach the file
  // system in UTF-8; nothing else is done to the name, and no shell sees it.
  // Reads up to into.size() bytes from the start of an existing regular
  // file, opened for reading only: a read-only file is read too, and the
  // file is never changed. Nothing when it is missing, not a regular file
  // (a folder, a device, a pipe) or cannot be opened.
  virtual std::optional<FileRead> named_file_read(std::string_view name,
                                                  std::span<std::uint8_t> into);
  // Writes a file's whole content, creating it if missing, as file_replace
  // does (through a temporary file in the same folder, so that a failure
  // leaves an existing file as it was), except that the temporary file gets
  // a name of its own each time and never takes the place of another file.
  // Only what cannot be replaced is written in place (a device, a file with
  // other names, a file in a folder that takes no new file).
  enum class FileWrite : std::uint8_t {
    written,
    // Nothing could be opened or made under the name (a missing or
    // unwritable folder, a folder or a read-only file in its place); any
    // file there is untouched.
    not_created,
    // Writing, flushing, closing or putting the file in place failed (a
    // full disk); a replaced file is untouched, one written in place holds
    // what could be written.
    write_failed,
  };
  virtual FileWrite named_file_write(std::string_view name, std::span<const std::uint8_t> bytes);

  // Other copies of the program's data files that the operator named (the
  // Linux build's --calls and --countries); an empty path: the usual file.
  // Set before the program runs.
  struct DataFiles {
    std::string calls;
    std::string countries;
    bool operator==(const DataFiles&) const = default;
  };
  const DataFiles& data_files() const { return data_files_; }

  // The program's own files, which the operator's files may not be (the
  // disk menu refuses to write one): its settings files, and on Linux the
  // lists, trace and WAV file named by the options. One list, set before
  // the program runs; a file of the program's added later goes into it
  // (the Linux build: the list main.cpp gives).
  struct OwnFile {
    std::string path;  // relative names are in the current directory
    std::string what;  // for a message: "the settings file"
  };
  void own_files_set(std::vector<OwnFile> files) { own_files_ = std::move(files); }
  const std::vector<OwnFile>& own_files() const { return own_files_; }
  // The own file that a name typed at the disk menu is (the same file, or
  // the same name where it does not exist yet); nothing for another.
  std::optional<OwnFile> own_file_of(std::string_view name) const;
  void data_files_set(DataFiles files) { data_files_ = std::move(files); }

  // The base of the interactive trainers' seeds: the calendar time, or the
  // number the operator gave to replay the same runs (the Linux build's
  // BEEPLO_SEED). Set before the program runs.
  std::uint64_t seed_base() const {
    return seed_base_ ? *seed_base_ : static_cast<std::uint64_t>(calendar_seconds());
  }
  void seed_base_set(std::optional<std::uint64_t> base) { seed_base_ = base; }

 protected:
  // What each machine does its own way, behind the checks above.
  virtual void do_wait_until(Nanoseconds deadline) = 0;
  virtual void do_idle_wait() = 0;
  virtual KeyLineWake do_key_line_wait(ComPort port, std::uint8_t status,
                                       std::optional<Nanoseconds> deadline) = 0;
  virtual int do_command_interpreter_run() = 0;
  // Keeps the mode in effect and whether the program's screen is shown.
  virtual bool do_display_mode_set(DisplayMode mode);
  // Following the key line's edges starts (a port) or stops (nothing).
  virtual void do_key_sidetone_set(std::optional<ComPort> port) = 0;

  // A fault of the program: nothing the program could go on from. Throws
  // InterruptLockError with the message; the Linux machine gives the
  // terminal back, prints the message and aborts.
  [[noreturn]] virtual void programming_error(const std::string& message);
  // A wait (or a request that waits) named `operation` is about to start:
  // a programming error when the calling thread has interrupts disabled.
  void wait_allowed_check(const char* operation) {
    if (interrupts_disabled()) wait_under_lock(operation);
  }

  // Delivers interrupts: each takes the lock and calls the vector's handler.
  void deliver_key(KeyEvent key);
  void deliver_tick();
  void deliver_interrupt(Vector v);
  // Called after every cell write (the Linux machine wakes its drawing).
  virtual void screen_changed() {}
  // Called when the graphics page changed after its reader had taken its
  // changes (the Linux machine wakes its drawing if it went to sleep).
  virtual void graphics_changed() {}
  // Called after the console took keys out of the keyboard buffer, with
  // interrupts enabled (the Linux machine's input reader goes on).
  virtual void keyboard_room_made() {}
  // Called after an interrupt has been delivered.
  virtual void interrupt_delivered() {}
  // What this machine's own routines do is shown to `recorder` from now on
  // (nullptr: to nobody).
  void recorder_attach(MachineRecorder* recorder) { recorder_ = recorder; }

  // Whether standard output goes into the cells (the program's screen).
  bool program_screen_shown() const { return program_screen_shown_.load(); }
  void program_screen_shown_set(bool shown) { program_screen_shown_.store(shown); }
  // Writes text to the process's real standard output (or a record of it).
  virtual void process_output_write(std::string_view text) = 0;
  // Writes a line to the process's real standard error (or a record of it).
  virtual void process_message_write(std::string_view line) = 0;

 private:
  std::array<std::atomic<std::uint16_t>, screen_cell_count> cells_{};
  std::atomic<std::uint16_t> cursor_type_{0x0607};
  std::atomic<int> cursor_row_{0};
  std::atomic<int> cursor_column_{0};
  std::atomic<DisplayMode> display_mode_{start_display_mode};
  std::atomic<bool> program_screen_shown_{true};
  std::atomic<bool> shutdown_requested_{false};
  // The port whose key edges switch the sidetone (its number), 0: none.
  std::atomic<std::uint8_t> key_sidetone_port_{0};
  std::atomic<Nanoseconds> send_unit_{60'000'000};
  std::atomic<std::uint64_t> idle_waits_{0};
  GraphicsPage graphics_page_;
  DataFiles data_files_;
  std::optional<std::uint64_t> seed_base_;
  std::vector<OwnFile> own_files_;
  std::string file_replace_failure_;
  void wait_under_lock(const char* operation);
  template <Vector v>
  static void system_routine();

  // Written with the interrupt lock held, read by the delivering threads.
  std::array<std::atomic<InterruptHandler>, 256> vectors_{};
  MachineRecorder* recorder_ = nullptr;
  std::mutex interrupt_lock_;
  // The thread that holds the lock (no thread: nobody), and how often it
  // has disabled interrupts without enabling them again. The depth is
  // touched only by the holder.
  std::atomic<std::thread::id> interrupt_lock_owner_{};
  int interrupt_lock_depth_ = 0;
  std::uint8_t keyboard_port_ = 0;
  std::uint16_t keyboard_pending_entry_ = 0;
  std::atomic<bool> ctrl_letters_{false};
  KeyboardBuffer keyboard_buffer_;
  int pending_extended_scan_ = -1;
  // Keys put in the keyboard buffer (with the interrupt lock held), and
  // their count when the screen last changed (the program's thread).
  std::atomic<std::uint64_t> keys_stored_{0};
  std::atomic<std::uint64_t> keys_when_drawn_{0};
  // The screen changed: the keys typed until now are type-ahead.
  void drawn() {
    keys_when_drawn_.store(keys_stored_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    screen_changed();
  }
};

// The machine the program runs on.
Machine& machine();
// Installs the machine (nullptr to remove it).
void machine_install(Machine* m);
// The installed machine, or nullptr.
Machine* machine_installed();

// Holds the interrupt lock of a machine (the installed one unless given)
// for a scope; nests.
class InterruptsDisabled {
 public:
  explicit InterruptsDisabled(Machine& m = machine()) : machine_(m) {
    machine_.interrupts_disable();
  }
  ~InterruptsDisabled() { machine_.interrupts_enable(); }
  InterruptsDisabled(const InterruptsDisabled&) = delete;
  InterruptsDisabled& operator=(const InterruptsDisabled&) = delete;

 private:
  Machine& machine_;
};

}  // namespace beeplo::platform
