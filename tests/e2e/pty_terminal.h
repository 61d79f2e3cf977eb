// End-to-end test harness: a program run in a pseudo-terminal whose output
// is interpreted by libvterm, read back as cells, cursor and modes, and
// driven by typed bytes and signals.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace beeplo::e2e {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::milliseconds;

// How long every wait of these tests gives its condition (a text on the
// screen, a line in a file, the program's end) before the test fails. A
// wait ends the moment its condition holds, so the limit costs nothing when
// the program works; it is a minute so that no busy machine or slow build
// fails a test that would pass. Set BEEPLO_E2E_WAIT_SCALE (a whole number)
// to multiply it for a build slower still.
inline constexpr Milliseconds wait_limit = 60s;
// wait_limit, multiplied by BEEPLO_E2E_WAIT_SCALE when that is set.
Milliseconds wait_limit_scaled();

// Looks at a condition every millisecond until it holds; false when it did
// not within wait_limit_scaled(). For what no terminal shows (a pipe read
// empty by the program); a terminal's own waits also read its output.
bool wait_until(const std::function<bool()>& condition);

// How often a wait looks at a condition that is costly to look at (a sound
// file decoded whole): every `period`, reading the program's output between
// looks.
struct LookEvery {
  Milliseconds period;
};

// A temporary folder, removed with its content.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct TerminalCell {
  std::u32string text;  // the characters of the cell ("" for an empty cell)
  int foreground = -1;  // palette index, -1 for the terminal's default
  int background = -1;
  bool bold = false;
  bool reverse = false;
};

class PtyTerminal {
 public:
  struct Options {
    std::vector<std::string> argv;
    std::filesystem::path directory;
    // Added to (or replacing in) the test's environment.
    std::vector<std::pair<std::string, std::string>> environment;
    std::string term = "xterm-256color";
    int rows = 25;
    int columns = 80;
    // The terminal's answers to the primary device attributes query
    // (CSI c) and to the cell size query (CSI 16 t), as a terminal that
    // shows sixel graphics gives them ("\x1b[?62;4c", "\x1b[6;16;8t"):
    // given, they replace libvterm's own answer (a VT100's) and its
    // silence. libvterm itself does not show sixel images; read them from
    // output().
    std::string device_attributes_reply;
    std::string cell_size_reply;
    // Answer the progressive keyboard protocol's query (CSI ? u) with the
    // flags in effect, as kitty and foot do; libvterm does not speak it.
    // Those of its flags that the terminal has (all five by default).
    bool keyboard_protocol = false;
    int keyboard_protocol_flags = 31;
  };

  explicit PtyTerminal(const Options& options);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  pid_t pid() const { return pid_; }

  // Reads the program's output for `time`: a pause of the test's own (a
  // key held, a gap in the typing), never a wait for the program.
  void pump(Milliseconds time);
  // Reads the program's output until the condition holds; false when it
  // did not within wait_limit_scaled().
  bool wait_for(const std::function<bool()>& condition, LookEvery looks = {10ms});
  bool wait_for_text(std::string_view text);
  // Waits for the program to end and reads what it wrote last; the wait
  // status, nothing when it did not end within wait_limit_scaled().
  std::optional<int> wait_exit();

  // Whether the program has ended (its status then comes from wait_exit).
  bool exited();

  void type(std::string_view bytes);
  void signal(int signal_number);
  void resize(int rows, int columns);

  // ---- The terminal as it stands (0-based rows and columns).
  std::string row_text(int row) const;  // UTF-8, trailing blanks removed
  std::string screen_text() const;      // all rows, each followed by '\n'
  TerminalCell cell(int row, int column) const;
  int cursor_row() const;
  int cursor_column() const;
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_shape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE_*
  bool alternate_screen() const { return alternate_screen_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Everything the program wrote, as raw bytes.
  const std::string& output() const { return output_; }
  // The keyboard protocol's stack of flags as the program left it (pushes
  // CSI > flags u, pops CSI < n u, sets CSI = flags ; mode u), kept whether
  // or not the protocol is answered; the flags in effect are its top (0
  // when it is empty).
  const std::vector<int>& keyboard_stack() const { return keyboard_stack_; }
  int keyboard_flags() const { return keyboard_stack_.empty() ? 0 : keyboard_stack_.back(); }

  // Called by the terminal emulator.
  void property_changed(int property, int value);
  void reply(const char* bytes, std::size_t length);

 private:
  bool read_some(int timeout_ms);
  // Follows the keyboard protocol's requests in what the program wrote.
  void keyboard_requests(std::string_view bytes);
  // Answers the queries the program sent since the last look.
  void queries_answer();

  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  bool output_closed_ = false;
  int status_ = 0;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_;
  int columns_;
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;
  bool alternate_screen_ = false;
  std::string output_;
  std::string device_attributes_reply_;
  std::string cell_size_reply_;
  std::size_t queries_seen_ = 0;  // how far output_ was searched for queries
  bool keyboard_protocol_ = false;
  int keyboard_protocol_flags_ = 31;
  std::vector<int> keyboard_stack_;
  std::string keyboard_pending_;  // an unfinished escape sequence
};

std::string utf8(const std::u32string& text);

}  // namespace beeplo::e2e
