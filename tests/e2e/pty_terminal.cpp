/*
 * Runs a program on a pseudo-terminal and plays the terminal it talks to, with libvterm keeping
 * the screen. Output comes in through read_some, which stores it in output_ and then hands it to
 * keyboard_requests, libvterm and queries_answer in that order. pump, wait_for and wait_exit call
 * read_some in a loop, so the emulated screen takes in new output only while something is reading.
 * Keys and the answers to the program's queries go the other way, as writes to master_. exited()
 * collects the child's status once and records that in ended_, which the destructor and wait_exit
 * rely on.
 */
#include "e2e/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace beeplo::e2e {

namespace {

// VTermValue is a union, so the property decides which member may be read: boolean for the on/off
// ones, number for the cursor shape. Properties not listed return early and never reach the
// terminal object.
int vterm_property(VTermProp property, VTermValue* value, void* self) {
  int number = 0;
  switch (property) {
    case VTERM_PROP_CURSORVISIBLE:
    case VTERM_PROP_ALTSCREEN:
    case VTERM_PROP_CURSORBLINK:
      number = value->boolean;
      break;
    case VTERM_PROP_CURSORSHAPE:
      number = value->number;
      break;
    default:
      return 1;
  }
  static_cast<PtyTerminal*>(self)->property_changed(property, number);
  return 1;
}

// libvterm calls this when the emulated terminal itself has something to send back to the program,
// such as a cursor position report.
void vterm_reply(const char* bytes, std::size_t length, void* self) {
  static_cast<PtyTerminal*>(self)->reply(bytes, length);
}

// The order of the slots is fixed by libvterm; the fourth is the one for property changes, and
// null slots are skipped. libvterm keeps the pointer rather than a copy, so the table has to
// outlive each terminal.
const VTermScreenCallbacks screen_callbacks = {
    nullptr, nullptr, nullptr, vterm_property, nullptr, nullptr, nullptr, nullptr,
};

// Gives -1 for the terminal's default colour, the palette number for an indexed one and -2 for
// RGB. The default test comes first because a default colour also carries a concrete value, which
// would otherwise be reported as if the program had chosen it.
int palette_index(const VTermColor& colour, bool is_foreground) {
  if (is_foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return -1;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;  // a colour given as RGB
}

}  // namespace

// Encodes each code point in one to four bytes, six bits to each continuation byte. For example
// U+20AC takes the three-byte branch: 0xE0 | 0x2, 0x80 | 0x02, 0x80 | 0x2C, giving E2 82 AC.
std::string utf8(const std::u32string& text) {
  std::string out;
  for (const char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The environment is read once, on the first call, and the result is kept. Unset means a scale of
// 1; text that is no number parses as 0 and is clamped to 1, while 250 becomes 100.
Milliseconds wait_limit_scaled() {
  static const Milliseconds scaled = [] {
    const char* text = std::getenv("BEEPLO_E2E_WAIT_SCALE");
    const long scale = text != nullptr ? std::strtol(text, nullptr, 10) : 1;
    return wait_limit * std::clamp(scale, 1L, 100L);
  }();
  return scaled;
}

// The condition is tested before the clock, so one that already holds succeeds at once. Nothing
// here reads the terminal: a condition about the screen has to do its own reading, or use
// wait_for.
bool wait_until(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + wait_limit_scaled();
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    poll(nullptr, 0, 1);
  }
  return true;
}

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "beeplo-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable string, and pattern holds the real
  // name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// The error_code overload is used so that a failed removal doesn't throw out of a destructor.
ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// The callbacks are installed before vterm_screen_reset so that the starting cursor properties set
// by the reset already reach property_changed.
PtyTerminal::PtyTerminal(const Options& options)
    : rows_(options.rows),
      columns_(options.columns),
      device_attributes_reply_(options.device_attributes_reply),
      cell_size_reply_(options.cell_size_reply),
      keyboard_protocol_(options.keyboard_protocol),
      keyboard_protocol_flags_(options.keyboard_protocol_flags) {
  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, vterm_reply, this);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &screen_callbacks, this);
  vterm_screen_reset(screen_, 1);

  // Environment and arguments are prepared before the fork, leaving the child little to do but
  // exec. The pointer arrays point into these strings, so neither vector may change once its
  // pointers are taken.
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  auto set = [&environment](const std::string& name, const std::string& value) {
    // The "=" belongs to the prefix so that setting TERM leaves a variable like TERMINFO alone.
    // Removing the old entry first avoids two values for one name.
    const std::string prefix = name + "=";
    std::erase_if(environment, [&prefix](const std::string& e) { return e.starts_with(prefix); });
    environment.push_back(prefix + value);
  };
  set("TERM", options.term);
  set("LANG", "C.UTF-8");
  // The caller's variables come last, so they can override TERM and LANG as well.
  for (const auto& [name, value] : options.environment) set(name, value);
  std::vector<char*> env_pointers;
  for (std::string& e : environment) env_pointers.push_back(e.data());
  env_pointers.push_back(nullptr);
  std::vector<std::string> argv = options.argv;
  std::vector<char*> arg_pointers;
  for (std::string& a : argv) arg_pointers.push_back(a.data());
  arg_pointers.push_back(nullptr);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  // A write to a pipe the program no longer reads (it ended, or closed
  // it) fails with EPIPE for the test to report, instead of ending the test
  // with no word; the program keeps the signal's usual action.
  ::signal(SIGPIPE, SIG_IGN);
  // The child gets the other side as its controlling terminal and as standard input, output and
  // error. Passing the size here means it is right from the program's first look.
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    // _exit skips the exit handlers and stdio buffers copied from the test process. A failed chdir
    // shows as status 126, a failed exec as 127.
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    // execve does not search PATH, so argv[0] must be a path; a relative one is resolved after the
    // chdir above.
    execve(arg_pointers[0], arg_pointers.data(), env_pointers.data());
    _exit(127);
  }
  // Keeps programs started later from inheriting this descriptor, which would hold the terminal
  // open after close(master_).
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtyTerminal::~PtyTerminal() {
  // Once the child has been collected its pid may belong to another process, so the kill happens
  // only while ended_ is false. The waitpid keeps it from staying behind as a zombie.
  if (!ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  close(master_);
  vterm_free(vterm_);
}

void PtyTerminal::property_changed(int property, int value) {
  switch (property) {
    case VTERM_PROP_CURSORVISIBLE:
      cursor_visible_ = value != 0;
      break;
    case VTERM_PROP_ALTSCREEN:
      alternate_screen_ = value != 0;
      break;
    case VTERM_PROP_CURSORSHAPE:
      cursor_shape_ = value;
      break;
    default:
      break;
  }
}

void PtyTerminal::reply(const char* bytes, std::size_t length) {
  const std::string_view answer(bytes, length);
  // libvterm's own device attributes; the harness gives its own instead.
  if (!device_attributes_reply_.empty() && answer.starts_with("\x1b[?") && answer.ends_with("c")) {
    return;
  }
  [[maybe_unused]] const ssize_t n = write(master_, bytes, length);
}

void PtyTerminal::queries_answer() {
  // A query cut in two by a read is found once the rest has come.
  constexpr std::size_t longest_query = 5;
  // Steps back four bytes, one less than the longest query. With 100 bytes seen, the search starts
  // at 96, so "\x1b[16" at the end of one read and "t" in the next are found together.
  const std::size_t from = queries_seen_ >= longest_query ? queries_seen_ - longest_query + 1 : 0;
  const std::string_view fresh = std::string_view(output_).substr(from);
  const auto answer = [&](std::string_view query, const std::string& reply) {
    if (reply.empty()) return;
    for (std::size_t at = fresh.find(query); at != std::string_view::npos;
         at = fresh.find(query, at + 1)) {
      // Skips a query that lay wholly in the bytes already seen and was answered then. With 100
      // seen, one ending at 100 is old and one ending at 101 is new.
      if (from + at + query.size() > queries_seen_) {
        [[maybe_unused]] const ssize_t n = write(master_, reply.data(), reply.size());
      }
    }
  };
  answer("\x1b[c", device_attributes_reply_);
  answer("\x1b[16t", cell_size_reply_);
  queries_seen_ = output_.size();
}

// Returns true when there may be more to read, false on a timeout or once the output is closed;
// output_closed_ tells the two apart. An interrupted read counts as true so that callers try
// again.
bool PtyTerminal::read_some(int timeout_ms) {
  if (output_closed_) {
    poll(nullptr, 0, timeout_ms);  // nothing more comes: the time passes all the same
    return false;
  }
  pollfd fd{master_, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0) return false;
  char buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) {
    if (n < 0 && errno == EINTR) return true;
    output_closed_ = true;  // EIO: every side of the terminal is closed
    return false;
  }
  output_.append(buffer, static_cast<std::size_t>(n));
  // Before libvterm and the other answers: the reply to a device
  // attributes query that follows the protocol's must come after it.
  keyboard_requests(std::string_view(buffer, static_cast<std::size_t>(n)));
  vterm_input_write(vterm_, buffer, static_cast<std::size_t>(n));
  queries_answer();
  return true;
}

// Follows the program's keyboard protocol requests, which have the form ESC [ kind numbers u, and
// keeps the flags in keyboard_stack_. Flags are masked with those this terminal supports: ">5u"
// with a mask of 1 pushes 1.
void PtyTerminal::keyboard_requests(std::string_view bytes) {
  keyboard_pending_ += bytes;
  std::size_t at = 0;
  for (;;) {
    const std::size_t start = keyboard_pending_.find("\x1b[", at);
    if (start == std::string::npos) {
      // A trailing ESC may be the first half of the next "\x1b[", so it is kept for the next read.
      const bool esc_last = !keyboard_pending_.empty() && keyboard_pending_.back() == '\x1b';
      keyboard_pending_ = esc_last ? "\x1b" : "";
      return;
    }
    std::size_t end = start + 2;
    while (end < keyboard_pending_.size() &&
           (keyboard_pending_[end] < 0x40 || keyboard_pending_[end] > 0x7E)) {
      ++end;
    }
    if (end >= keyboard_pending_.size()) {
      keyboard_pending_.erase(0, start);  // the rest comes with the next read
      return;
    }
    at = end + 1;
    // A bare "\x1b[u" has no kind character and is a different sequence, so it is passed over
    // along with those ending in another letter.
    if (keyboard_pending_[end] != 'u' || end == start + 2) continue;
    const char kind = keyboard_pending_[start + 2];
    const std::string numbers = keyboard_pending_.substr(start + 3, end - start - 3);
    // atoi stops at the first ";", so "5;1" gives 5.
    const int first = numbers.empty() ? 0 : std::atoi(numbers.c_str());
    if (kind == '>') {
      keyboard_stack_.push_back(first & keyboard_protocol_flags_);
    } else if (kind == '<') {
      // A missing count means one, and popping stops quietly at an empty stack.
      for (int i = 0; i < std::max(first, 1) && !keyboard_stack_.empty(); ++i) {
        keyboard_stack_.pop_back();
      }
    } else if (kind == '=') {
      if (keyboard_stack_.empty()) keyboard_stack_.push_back(0);
      keyboard_stack_.back() = first & keyboard_protocol_flags_;
    } else if (kind == '?' && keyboard_protocol_) {
      // Without keyboard_protocol_ the query stays unanswered, as on a terminal that doesn't know
      // the protocol.
      const std::string reply = "\x1b[?" + std::to_string(keyboard_flags()) + "u";
      [[maybe_unused]] const ssize_t w = write(master_, reply.data(), reply.size());
    }
  }
}

void PtyTerminal::pump(Milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<Milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      // Time is up, but output that is already waiting is still taken in before returning.
      while (read_some(0)) {
      }
      return;
    }
    if (!read_some(static_cast<int>(left)) && output_closed_) return;
  }
}

// Takes in whatever is ready before each look at the condition, then lets the screen settle until
// 20 ms pass in silence and looks again. Returns false at the limit or when the program has ended
// and its output is closed.
bool PtyTerminal::wait_for(const std::function<bool()>& condition, LookEvery looks) {
  const auto end = std::chrono::steady_clock::now() + wait_limit_scaled();
  for (;;) {
    while (read_some(0)) {
    }
    if (condition()) {
      // The terminal may have shown only the first rows of the frame that
      // made the condition true: let the rest arrive before it counts (a
      // screen that never stops changing gets a fifth of a second).
      const auto settled = std::min(end, std::chrono::steady_clock::now() + Milliseconds(200));
      while (std::chrono::steady_clock::now() < settled && read_some(20)) {
      }
      if (condition()) return true;
      continue;
    }
    // Past the limit, or the program gone and its output with it.
    if (std::chrono::steady_clock::now() >= end || (output_closed_ && exited())) return false;
    // The condition is looked at once per period, but reading goes on in between so that the
    // program doesn't block on a full terminal. The minimum of 1 ms stops a rounded-down remainder
    // of 0 from making this a busy loop.
    const auto look = std::min(end, std::chrono::steady_clock::now() + looks.period);
    do {
      read_some(static_cast<int>(std::max<long long>(
          std::chrono::duration_cast<Milliseconds>(look - std::chrono::steady_clock::now()).count(),
          1)));
    } while (std::chrono::steady_clock::now() < look);
  }
}

bool PtyTerminal::wait_for_text(std::string_view text) {
  return wait_for([&] { return screen_text().find(text) != std::string::npos; });
}

// Returns the raw wait status, to be taken apart with WIFEXITED and its kin, or nullopt at the
// limit. It keeps reading meanwhile, since a program blocked on output could not end. Afterwards
// it drains until five reads of 20 ms in a row bring nothing.
std::optional<int> PtyTerminal::wait_exit() {
  const auto end = std::chrono::steady_clock::now() + wait_limit_scaled();
  while (!ended_) {
    read_some(10);
    if (!exited() && std::chrono::steady_clock::now() >= end) return std::nullopt;
  }
  // What it wrote last may still wait in the terminal.
  for (int quiet = 0; quiet < 5 && !output_closed_;) quiet = read_some(20) ? 0 : quiet + 1;
  return status_;
}

bool PtyTerminal::exited() {
  // A child can be collected only once; checking ended_ first keeps later calls from asking again.
  if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
  return ended_;
}

// A write may take only part of the bytes, so the rest is sent in further rounds; a failed write
// drops what is left.
void PtyTerminal::type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtyTerminal::signal(int signal_number) { kill(pid_, signal_number); }

// Three sizes have to agree: rows_ and columns_ bound the text methods, libvterm lays out its
// screen, and the ioctl tells the kernel, which notifies the program with SIGWINCH.
void PtyTerminal::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

TerminalCell PtyTerminal::cell(int row, int column) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
  TerminalCell result;
  // The list of characters ends at the first zero; further entries are combining marks on the
  // first. A cell never written to gives empty text.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) result.text += c.chars[i];
  result.foreground = palette_index(c.fg, true);
  result.background = palette_index(c.bg, false);
  result.bold = c.attrs.bold != 0;
  result.reverse = c.attrs.reverse != 0;
  return result;
}

// Empty cells become spaces so that later text keeps its column, and trailing spaces are dropped.
std::string PtyTerminal::row_text(int row) const {
  std::u32string text;
  for (int column = 0; column < columns_; ++column) {
    const TerminalCell c = cell(row, column);
    text += c.text.empty() ? U" " : c.text;
  }
  while (!text.empty() && text.back() == U' ') text.pop_back();
  return utf8(text);
}

// Each row ends in a newline, blank ones too, so text that wraps onto a second row is not found by
// a search for it in one piece.
std::string PtyTerminal::screen_text() const {
  std::string text;
  for (int row = 0; row < rows_; ++row) text += row_text(row) + "\n";
  return text;
}

// Counted from 0, and only as recent as the output read so far.
int PtyTerminal::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row;
}

int PtyTerminal::cursor_column() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col;
}

}  // namespace beeplo::e2e
