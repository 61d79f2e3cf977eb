// The hand key in an interactive trainer: the operator's overs, decoded by
// the receiver in automatic speed while the trainer's loop goes on between
// them (the contest trainer's pile-up; the QSO trainer's contact).
//
// The loop calls poll() between its other work. When the key is down the
// receiver takes over (receive_run): it sounds the sidetone, shows each
// character in the output pane the caller has opened, and returns once the
// key has stayed up for the over's pause after the last word: the word gap
// (more than 6 units) and then the receiver's idle limit, set here to
// pause_units - 6 units (at the receiver's unit as it follows the
// operator's speed). That pause ends the over: poll() gives its text
// (lower case, '#' for a character not read, words apart by one blank),
// the times it began and ended, and what the receiver measured of it (its
// unit after each word, each element), for a summary of the operator's
// sending. A pause inside an over that long makes two
// overs; the trainers take an over that follows another before anyone
// answered as one.
//
// While the operator keys, Esc and F1 stop the receiver (stop_key()); the
// other keys typed go at once to the trainer's hook (keys_to), between the
// elements, so its fields take them as they are typed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/key_line.h"
#include "morse/over_reading.h"
#include "platform/machine.h"

namespace beeplo {

// One element as the receiver measured and classified it.
struct KeyedElement {
  double length_ms = 0;
  bool dash = false;
};

struct KeyedOver {
  std::string text;
  platform::Nanoseconds start = 0;  // when the key went down
  platform::Nanoseconds end = 0;    // when the over was known to be over
  // The receiver's unit after each word of the over (its estimate of the
  // operator's speed there), and every element it decoded, in ms.
  std::vector<double> word_units_ms;
  std::vector<KeyedElement> elements;
  // Every key-down and the key-up after it, in ms, as the receiver
  // measured them: the over's timeline, read again whole by read_over.
  std::vector<KeyMark> marks;
  // The text as the receiver decoded it live, kept when `text` is the
  // whole-over reading (read_whole).
  std::string live_text;
};

// The over read again whole from its marks (read_over) for what this over
// can hold: `text` becomes the reading (the live text goes to live_text),
// and the pane the receiver echoed into shows the reading in place of the
// live text. Both go to the trace ("note over live ...", "note over read
// ..."). Gives the reading.
OverReading read_whole(KeyedOver& over, const OverLexicon& lexicon);

// `next`, keyed on after `over` had ended but before anyone answered, put
// after it as one over: its marks after the real gap between the two (the
// last key-up of `over` to the key-down of `next`), its text, units and
// elements; it ends where `next` ends. Read whole again, the joined over
// is read at the speed of all its words, as one.
void over_join(KeyedOver& over, const KeyedOver& next);

class OverReceiver {
 public:
  // Three word gaps.
  static constexpr int default_pause_units = 21;
  // Takes the receiver for the trainer: automatic speed, starting from the
  // unit of `wpm`. The receive settings are given back when it goes (the
  // unit the receiver followed stays when the operator's setting is
  // automatic, as after the receive practice).
  explicit OverReceiver(int wpm, int pause_units = default_pause_units);
  ~OverReceiver();
  OverReceiver(const OverReceiver&) = delete;
  OverReceiver& operator=(const OverReceiver&) = delete;

  // Whether the key is down now (one read of the key line, no wait).
  static bool key_down();
  // When the key is down: receives the over and gives it (nothing when
  // the key is up, or nothing could be read).
  std::optional<KeyedOver> poll();
  // The keys typed while an over is keyed go to `hook` at once, in order
  // (nullptr: they wait in the keyboard's buffer).
  void keys_to(void (*hook)(std::uint8_t key)) { key_hook_ = hook; }
  // Esc (27) or F1 (187) when the receiver stopped for one of them, else 0.
  std::uint8_t stop_key() const { return stop_key_; }

  // The receiver's unit now, as a length of time.
  platform::Nanoseconds unit_ns() const;

 private:
  // An over keyed while the trainer was not looking (busy reading the one
  // before): the marks the key line's edges kept of it before the key
  // went down for the mark the receiver now takes, and when it began.
  struct Missed {
    std::vector<KeyMark> marks;
    platform::Nanoseconds start = 0;
    std::uint16_t down_samples = 0;  // of the mark the receiver takes
  };
  std::optional<Missed> missed(platform::Nanoseconds now) const;

  int pause_units_;
  // The last key-up the receiver measured: edges after it are new.
  platform::Nanoseconds looked_until_;
  std::uint8_t fixed_unit_;
  std::uint16_t unit_;
  std::uint16_t idle_limit_;
  std::uint16_t idle_factor_;
  std::uint8_t stop_key_ = 0;
  void (*key_hook_)(std::uint8_t key) = nullptr;
  // The sidetone follows the hand key's edges for as long as it is open.
  KeySidetone key_sidetone_;
};

// How finely the receiver measures lengths: one key sample, in ms.
double key_sample_ms();

// The receiver's unit (in key samples) for a speed in words per minute.
std::uint16_t receive_unit_of_wpm(int wpm);

}  // namespace beeplo
