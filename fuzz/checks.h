// The fuzzers' checks: each takes any bytes, runs one reader or part of
// the program on them and throws CheckFailed where the result breaks what
// the part promises. The libFuzzer targets call them (an uncaught
// exception is a crash there), and so does the test that replays the seed
// corpus and every input that once failed (tests/fuzz/).
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace beeplo::fuzz {

class CheckFailed : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Throws CheckFailed with the message when the condition does not hold.
inline void check(bool condition, const std::string& message) {
  if (!condition) throw CheckFailed(message);
}

using Bytes = std::span<const std::uint8_t>;

// BEEPLO.INI of any bytes, read and range-tested as at start: the record
// holds the file's first 39 bytes (0xFF past its end), the faults count
// the fields out of range, a file without faults is written back as read.
void settings_reader_check(Bytes data);
// A practice text file of any bytes loaded at the disk menu: at most 3900
// characters and the NUL inside text_buffer, the text as the DOS
// translation gives it, the buffer's last bytes still 0.
void practice_text_reader_check(Bytes data);
// A byte stream from the terminal in any pieces: the same keys however it
// is cut, nothing held back past a sequence's length, nothing held after
// the time-out, and an Esc on its own afterwards always comes out.
void terminal_input_check(Bytes data);
// The screen toolkit driven by the bytes (the writer, windows, separators,
// output and edit panes with their keys, the menu bar, the block reader,
// all with any arguments): nothing written outside the screen, the save
// areas or the buffer given, the panes only inside their rectangles.
void screen_toolkit_check(Bytes data);
// The call list (MASTER.SCP) and the country list (cty.dat) of any bytes,
// and lookups of the calls in them.
void call_list_reader_check(Bytes data);
void country_list_reader_check(Bytes data);
// TRAINERS.INI of any bytes: read (a damaged file as an empty one), written
// and read back the same, each trainer's settings in range and read back
// as put.
void trainer_file_reader_check(Bytes data);
// The QSO trainer's reader of the operator's over, and the contest
// trainer's, on any text and calls.
void qso_over_reader_check(Bytes data);
void contest_over_reader_check(Bytes data);
// PRACTICE.LOG of any bytes: every record read holds counts in order and
// reads back as written, and the file written reads back as the records.
void practice_history_reader_check(Bytes data);
// QSO.LOG of any bytes: every record read holds its numbers in range and
// reads back as written, its contact can be held again, and the file
// written reads back as the records.
void qso_history_reader_check(Bytes data);
// The copy check of any two texts (cut at the first NUL): the lined-up
// rows are the two texts with gaps, never a gap against a gap, and the
// counts add up.
void copy_check_check(Bytes data);

// Every check, by the name of its fuzzer and corpus folder.
struct NamedCheck {
  std::string_view name;
  void (*run)(Bytes);
};
std::span<const NamedCheck> checks();

}  // namespace beeplo::fuzz
