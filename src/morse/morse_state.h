// The Morse engine's state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace beeplo {

struct MorseState {
  // Units added to every character gap (0 to 9); not stored.
  std::uint8_t extra_space = 0;
  // The last key that a timed loop polled: from the sender, the last
  // non-zero key_poll_fkeys result of the current character (1 to 10 for F1
  // to F10, 27 for Esc, else a key code), 0 when none; from the receiver,
  // why it returned (27 Esc, 187 F1, 255 no keying, else the last key_poll).
  std::uint8_t pending_key = 0;
  // The receiver: receive_idle_limit becomes this times receive_unit when
  // the unit is re-estimated; the receive practice sets it to 15 again.
  std::uint16_t receive_idle_factor = 15;
  // The interactive trainers gather the operator's overs here: while
  // receive_keep is 1 the receiver appends every character it decodes and
  // the blank after each word, echo or not.
  std::uint8_t receive_keep = 0;
  std::string received_text;
  // With them, while receive_keep is 1, what the receiver measured, for the
  // trainers' summaries of the operator's sending: receive_unit after each
  // word end (key samples), and every element of each character as it was
  // decoded (key samples; the elements of a character of more than 16 are
  // kept up to the 16th).
  struct ReceivedElement {
    std::uint16_t length = 0;
    bool dash = false;
  };
  std::vector<std::uint16_t> received_units;
  std::vector<ReceivedElement> received_elements;
  // And every key-down with the key-up after it as measured (key samples,
  // all of them: the whole over's timeline, for reading it again at its
  // end). The last one's key-up is the pause that ended the over.
  struct ReceivedMark {
    std::uint16_t down = 0;
    std::uint32_t up = 0;
  };
  std::vector<ReceivedMark> received_marks;
  // While receive_keep is 1 and this is set, each key typed while the
  // receiver waits out a gap goes to it at once, so a trainer's fields take
  // what is typed while the operator keys (Esc and F1 still stop the
  // receiver).
  void (*receive_key_hook)(std::uint8_t key) = nullptr;
  // A trainer that comes to the key after it went down (its loop was busy)
  // sets the key samples the key has already been down; the receiver counts
  // them into the first mark it measures, and clears this.
  std::uint16_t receive_down_before = 0;

  void reset() { *this = MorseState(); }
};

extern MorseState morse;

}  // namespace beeplo
