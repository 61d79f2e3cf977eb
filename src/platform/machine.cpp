/*
 * Carries out the PC's services on state kept in the machine object: interrupt vectors, keyboard
 * buffer, text cells, cursor and display mode. A delivered key or tick calls the handler in its
 * vector with interrupts disabled; the system's keyboard routine stores the key in the buffer, and
 * console_read takes it out. Console output becomes cells through console_write, while the file
 * calls pass to the posix_file functions. The system routines are called without an object and
 * find theirs through machine(), so a machine must be installed before interrupts are delivered.
 */
#include "platform/machine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/pc_keys.h"
#include "platform/posix_files.h"

namespace beeplo::platform {

namespace {

// Read by the threads that deliver interrupts, so atomic.
std::atomic<Machine*> installed_machine{nullptr};

constexpr std::uint8_t blank = 0x20;

}  // namespace

// Throws when there is no machine; machine_installed gives null instead, for callers that can go
// on without one.
Machine& machine() {
  Machine* m = installed_machine.load();
  if (m == nullptr) throw std::logic_error("no machine installed");
  return *m;
}

void machine_install(Machine* m) { installed_machine = m; }

Machine* machine_installed() { return installed_machine; }

// One slot stays free, so the buffer holds size - 1 entries: filling it would make tail equal
// head, as in an empty buffer. A refused entry changes nothing.
bool KeyboardBuffer::push(std::uint16_t entry) {
  const std::size_t next = (tail + 1) % size;
  if (next == head) return false;
  entries[tail] = entry;
  tail = next;
  return true;
}

// Does not look whether there is an entry, so the caller checks that first, under the same lock.
std::uint16_t KeyboardBuffer::pop() {
  const std::uint16_t entry = entries[head];
  head = (head + 1) % size;
  return entry;
}

MachineRecorder::~MachineRecorder() = default;

// The system's own routines, the ones the vectors hold before the program
// takes them over. Each is a distinct function so that a restored vector can
// be compared with what was there; they do nothing but let a recorder see
// that they ran.
template <Vector v>
void Machine::system_routine() {
  // A vector holds a plain function, so the machine comes from the installed pointer.
  Machine& m = machine();
  if (m.recorder_ != nullptr) m.recorder_->system_routine_ran(v);
}

Machine::Machine() {
  for (auto& cell : cells_) cell.store(Cell{}.word(), std::memory_order_relaxed);
  const auto initial = [this](Vector v, InterruptHandler handler) {
    vectors_[static_cast<std::size_t>(v)].store(handler, std::memory_order_relaxed);
  };
  initial(Vector::divide_error, system_routine<Vector::divide_error>);
  initial(Vector::print_screen, system_routine<Vector::print_screen>);
  // Unlike the other initial routines this one does real work: without it no key would reach the
  // keyboard buffer.
  initial(Vector::keyboard, system_keyboard_routine);
  initial(Vector::user_tick, system_routine<Vector::user_tick>);
  initial(Vector::ctrl_break, system_routine<Vector::ctrl_break>);
  initial(Vector::critical_error, system_routine<Vector::critical_error>);
}

Machine::~Machine() {
  Machine* self = this;
  // Clears the pointer only if it still names this machine; another one installed since then
  // stays. The exchange may overwrite its first argument, hence the local copy.
  installed_machine.compare_exchange_strong(self, nullptr);
}

void Machine::cursor_type_set(std::uint16_t cursor_type) {
  cursor_type_.store(cursor_type);
  drawn();
}

void Machine::cursor_position_set(int row, int column) {
  cursor_row_.store(row);
  cursor_column_.store(column);
  // Called after both stores, so that it does not act on a new row with the old column.
  drawn();
}

bool Machine::do_display_mode_set(DisplayMode mode) {
  const bool known = mode == DisplayMode::text_80x25 || mode == DisplayMode::text_80x25_colour ||
                     mode == DisplayMode::graphics_640x200;
  // An unknown mode is refused before any state has changed.
  if (!known) return false;
  // Cleared before the mode is stored, so that whoever sees the graphics mode does not find the
  // old page under it.
  if (mode == DisplayMode::graphics_640x200) graphics_page_.clear();
  display_mode_.store(mode);
  // Any mode but start_display_mode counts as the program's screen; standard_output_write chooses
  // its target by this.
  program_screen_shown_set(mode != start_display_mode);
  return true;
}

void Machine::graphics_clear() {
  graphics_page_.clear();
  graphics_changed();
  if (recorder_ != nullptr) recorder_->graphics_cleared();
}

// Writes at a given place without moving the cursor. In the graphics mode the colour only decides
// between graphics_text_attribute and 0. In text modes the index simply counts on, so text that
// passes the end of a row continues in the next: with 80 columns, row 2, column 78 is index 238,
// and the third character lands at 240, the start of row 3.
void Machine::display_text(int row, int column, std::uint8_t colour, std::string_view text) {
  if (display_mode() == DisplayMode::graphics_640x200) {
    const std::uint8_t attribute = colour != 0 ? graphics_text_attribute : 0x00;
    for (const char c : text) {
      graphics_page_.text_write(row, column++, {static_cast<std::uint8_t>(c), attribute});
    }
    graphics_changed();
    return;
  }
  int index = row * screen_columns + column;
  for (const char c : text) cell_write(index++, {static_cast<std::uint8_t>(c), colour});
}

InterruptHandler Machine::vector(Vector v) const {
  return vectors_[static_cast<std::size_t>(v)].load(std::memory_order_relaxed);
}

void Machine::vector_set(Vector v, InterruptHandler handler) {
  vectors_[static_cast<std::size_t>(v)].store(handler, std::memory_order_relaxed);
  if (recorder_ != nullptr) recorder_->vector_written(v);
}

// Calls nest: the first one on a thread takes the lock, further ones only raise the depth, and the
// lock is released when as many enables have followed. The depth is changed only by the thread
// that holds the lock.
void Machine::interrupts_disable() {
  if (!interrupts_disabled()) {
    interrupt_lock_.lock();
    interrupt_lock_owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }
  ++interrupt_lock_depth_;
}

void Machine::interrupts_enable() {
  // Without this check a thread could lower another one's depth and unlock a mutex it does not
  // hold.
  if (!interrupts_disabled()) {
    programming_error("interrupts_enable on a thread that has not disabled interrupts");
  }
  if (--interrupt_lock_depth_ == 0) {
    // The owner is cleared before the unlock; afterwards another thread may already have entered
    // its own id, which this store would wipe out.
    interrupt_lock_owner_.store(std::thread::id(), std::memory_order_relaxed);
    interrupt_lock_.unlock();
  }
}

void Machine::programming_error(const std::string& message) { throw InterruptLockError(message); }

void Machine::wait_under_lock(const char* operation) {
  programming_error(std::string(operation) +
                    " with interrupts disabled: no interrupt could end the wait (the "
                    "interrupt lock is held by the waiting thread)");
}

// Stores the key that deliver_key left in the port and the pending entry, and runs with interrupts
// disabled as part of that call. An entry of 0 puts nothing into the buffer; when the buffer is
// full the key is lost with a beep.
void Machine::system_keyboard_routine() {
  Machine& m = machine();
  m.keyboard_acknowledge();
  KeyEvent key{m.keyboard_port_, m.keyboard_pending_entry_};
  if (!m.ctrl_letters()) key = without_ctrl(key);
  if (key.buffer_entry != 0) {
    if (m.keyboard_buffer_.push(key.buffer_entry)) {
      // Counts only keys that went into the buffer; console_flush uses the count to tell new keys
      // from old ones.
      m.keys_stored_.fetch_add(1, std::memory_order_relaxed);
    } else {
      m.console_beep();
    }
  }
  // Taken, so that a second call within the same interrupt does not store the key twice.
  m.keyboard_pending_entry_ = 0;
  m.end_of_interrupt();
}

// The handler has no arguments, so the key is laid down in the machine first, under the lock that
// also covers the call.
void Machine::deliver_key(KeyEvent key) {
  {
    const InterruptsDisabled disabled(*this);
    keyboard_port_ = key.scan_code;
    keyboard_pending_entry_ = key.buffer_entry;
    if (InterruptHandler handler = vector(Vector::keyboard)) handler();
    // A handler that does not pass the key on leaves the entry standing; it must not outlast this
    // interrupt.
    keyboard_pending_entry_ = 0;
  }
  // Called after the block has given up its hold on the lock, so that a thread it wakes can take
  // the lock.
  interrupt_delivered();
}

void Machine::deliver_tick() {
  {
    const InterruptsDisabled disabled(*this);
    if (InterruptHandler handler = vector(Vector::user_tick)) handler();
  }
  interrupt_delivered();
}

void Machine::deliver_interrupt(Vector v) {
  // These two have delivery functions of their own; a keyboard interrupt without a key goes in as
  // an empty event.
  if (v == Vector::keyboard) return deliver_key({});
  if (v == Vector::user_tick) return deliver_tick();
  {
    const InterruptsDisabled disabled(*this);
    if (InterruptHandler handler = vector(v)) handler();
  }
  interrupt_delivered();
}

bool Machine::keyboard_room() {
  const InterruptsDisabled disabled(*this);
  return !keyboard_buffer_.full();
}

bool Machine::console_char_waiting() {
  const InterruptsDisabled disabled(*this);
  // The second half of an extended key counts as waiting, even when the buffer itself is empty.
  return pending_extended_scan_ >= 0 || !keyboard_buffer_.empty();
}

// An extended key takes two calls. Entry 0x4800 has the low byte 0, so the first call returns 0
// and keeps 0x48, which the next call returns without touching the buffer. A low byte of 0xE0 is
// treated alike and also reads as 0. A pending scan of -1 means there is none.
std::uint8_t Machine::console_read() {
  // Checked even when a key is waiting, so that a wrong call does not depend on timing to be
  // noticed.
  wait_allowed_check("console_read");
  for (;;) {
    std::uint16_t entry = 0;
    bool taken = false;
    {
      const InterruptsDisabled disabled(*this);
      if (pending_extended_scan_ >= 0) {
        const auto scan = static_cast<std::uint8_t>(pending_extended_scan_);
        pending_extended_scan_ = -1;
        return scan;
      }
      if (!keyboard_buffer_.empty()) {
        entry = keyboard_buffer_.pop();
        taken = true;
        const auto character = static_cast<std::uint8_t>(entry & 0xFF);
        if (character == 0x00 || character == 0xE0) pending_extended_scan_ = entry >> 8;
      }
    }
    if (taken) {
      // Only here has a buffer slot become free; handing out a pending scan code frees none.
      keyboard_room_made();
      const auto character = static_cast<std::uint8_t>(entry & 0xFF);
      return character == 0xE0 ? 0 : character;
    }
    // Waits outside the block above, because a key can only be delivered once the lock is free.
    idle_wait();
  }
}

void Machine::console_flush() {
  {
    const InterruptsDisabled disabled(*this);
    // The newest entries are those typed since the screen changed.
    KeyboardBuffer& b = keyboard_buffer_;
    // Adding size before subtracting keeps the unsigned difference from wrapping. With a size of
    // 16, head 14 and tail 3 give 5 waiting entries.
    const std::size_t waiting = (b.tail + KeyboardBuffer::size - b.head) % KeyboardBuffer::size;
    const std::uint64_t since = keys_stored_.load(std::memory_order_relaxed) -
                                keys_when_drawn_.load(std::memory_order_relaxed);
    // Some of the keys stored since then may have been read already, so no more are kept than are
    // waiting.
    const auto kept = static_cast<std::size_t>(std::min<std::uint64_t>(waiting, since));
    // Moves head to just before the newest entries: with size 16, tail 3 and 2 kept, head becomes
    // 1 and entries 1 and 2 remain.
    b.head = (b.tail + KeyboardBuffer::size - kept) % KeyboardBuffer::size;
    pending_extended_scan_ = -1;
  }
  keyboard_room_made();
}

// Reads a line with echo and simple editing. On return the text ends with Enter, which the count
// leaves out.
void Machine::console_read_line(LineInputBlock& block) {
  constexpr std::uint8_t backspace = 0x08;
  constexpr std::uint8_t enter = 0x0D;
  constexpr std::uint8_t escape = 0x1B;
  wait_allowed_check("console_read_line");
  block.count = 0;
  // With no room even for Enter, it returns without reading a key.
  if (block.maximum == 0) return;
  // One place is reserved for Enter: a maximum of 5 allows 4 characters, or fewer if the text
  // array is smaller.
  const std::size_t limit = std::min<std::size_t>(block.maximum - 1U, block.text.size() - 1);
  for (;;) {
    const std::uint8_t c = console_read();
    if (c == 0) {
      console_read();  // extended keys take no part in line editing
      continue;
    }
    if (c == enter) {
      block.text[block.count] = enter;
      console_write(enter);
      return;
    }
    if (c == backspace || c == 0x7F) {
      if (block.count > 0) {
        --block.count;
        // Backspace only moves the cursor, so the character is overwritten with a blank and the
        // cursor moved back again.
        console_write(backspace);
        console_write(blank);
        console_write(backspace);
      }
      continue;
    }
    if (c == escape) continue;  // a line can only be ended with Enter
    // Enter and backspace are handled above, so a full line can still be ended or shortened.
    if (block.count >= limit) {
      console_beep();
      continue;
    }
    block.text[block.count++] = c;
    console_write(c);
  }
}

void Machine::console_write(std::uint8_t c) {
  int row = cursor_row();
  int column = cursor_column();
  switch (c) {
    case 0x07:
      console_beep();
      return;
    case 0x08:
      // Stops at the first column and does not go back to the row above.
      if (column > 0) --column;
      break;
    case 0x0D:
      column = 0;
      break;
    case 0x0A:
      // Moves down only; the column stays until a carriage return.
      ++row;
      break;
    default: {
      const int index = row * screen_columns + column;
      // Only the character changes: the cell keeps the attribute it had.
      cell_write(index, {c, cell_read(index).attribute});
      if (++column == screen_columns) {
        column = 0;
        ++row;
      }
    }
  }
  // Writing in the last column of the bottom row leads here too: the screen scrolls at once and
  // the cursor goes to the start of the new bottom row.
  if (row >= screen_rows) {
    // Scroll the whole screen up one row; the new bottom row takes the
    // attribute of the bottom row's first cell.
    const Cell fill{blank, cell_read((screen_rows - 1) * screen_columns).attribute};
    // Going upwards through the indices, each cell is read before it is overwritten, as its source
    // lies one row further on.
    for (int i = 0; i < (screen_rows - 1) * screen_columns; ++i) {
      cell_write(i, cell_read(i + screen_columns));
    }
    for (int i = 0; i < screen_columns; ++i)
      cell_write((screen_rows - 1) * screen_columns + i, fill);
    row = screen_rows - 1;
  }
  cursor_position_set(row, column);
}

void Machine::standard_output_write(std::string_view text) {
  if (!program_screen_shown()) {
    process_output_write(text);
    return;
  }
  for (const char c : text) {
    // console_write treats a line feed as a move down only, so the return to the first column is
    // added here.
    if (c == '\n') console_write(0x0D);
    console_write(static_cast<std::uint8_t>(c));
  }
}

std::optional<Machine::FileRead> Machine::file_read_existing(const std::string& path,
                                                             std::span<std::uint8_t> into) {
  return posix_file_read_existing(path, into);
}

std::optional<std::string> Machine::file_read(const std::string& path, std::size_t bytes_max) {
  return posix_file_read(path, bytes_max);
}

std::optional<std::uint64_t> Machine::file_size(const std::string& path) {
  return posix_file_size(path);
}

bool Machine::file_replace(const std::string& path, std::span<const std::uint8_t> bytes) {
  const bool written = posix_file_replace(path, bytes);
  // errno is read right after the failed call, before another one can change it; success clears
  // the earlier message.
  file_replace_failure_ = written ? "" : std::strerror(errno);
  return written;
}

// The update function gets the present text, or nothing when file_read gives none, and returns the
// new text. If it returns nothing the file is left alone and the result is false, just as for a
// failed write.
bool Machine::file_update_shared(const std::string& path, std::size_t bytes_max,
                                 const FileUpdate& update) {
  const std::optional<std::string> text = update(file_read(path, bytes_max));
  if (!text) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text->data());
  return file_replace(path, std::span(bytes, text->size()));
}

std::optional<Machine::FileRead> Machine::named_file_read(std::string_view name,
                                                          std::span<std::uint8_t> into) {
  // The program's file names are in code page 437 and are converted before they reach the file
  // system.
  return posix_file_read_start(cp437_to_utf8(name), into);
}

std::optional<Machine::OwnFile> Machine::own_file_of(std::string_view name) const {
  if (own_files_.empty() || name.empty()) return std::nullopt;
  const FileIdentity identity = file_identity(cp437_to_utf8(name));
  for (const OwnFile& file : own_files_) {
    // Compares what file_identity gives for both paths, not their spelling; the first match wins.
    if (file_identity(file.path) == identity) return file;
  }
  return std::nullopt;
}

Machine::FileWrite Machine::named_file_write(std::string_view name,
                                             std::span<const std::uint8_t> bytes) {
  return posix_file_write(cp437_to_utf8(name), bytes);
}

}  // namespace beeplo::platform
