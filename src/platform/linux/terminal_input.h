// Turns the bytes a terminal sends into PC key presses.
//
// Each decoded key is a `KeyEvent` as the PC keyboard would report its
// press: the scan code, and the keyboard-buffer entry that the system's
// keyboard routine makes of it. A terminal reports no releases and no Ctrl
// key of its own, so Ctrl with a letter arrives as the plain letter, as on a
// PC whose keyboard routine never sees the Ctrl press.
//
// Understood: printable ASCII; UTF-8 characters that code page 437 has (such
// as £); Enter (CR or LF), Tab, Backspace (DEL or BS), Esc; Alt with a key
// that types printable ASCII, which a terminal sends as Esc and the
// character at once (an Esc on its own is the Esc key); the cursor keys,
// Home, End, Page Up/Down, Ins, Del and F1-F10 in the xterm, VT220, rxvt and
// Linux console encodings, with or without modifiers (modifiers are
// ignored). Mouse reports (SGR and the older X10 encoding) say when the
// left button goes down and up; the replies to the presenter's queries
// (device attributes, cell size, sixel geometry) are reported. Other
// sequences (F11 and up, other mouse reports, other replies,
// bracketed-paste marks) are swallowed whole, never typed as characters.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace beeplo::platform {

// What the terminal says of itself in reply to the presenter's queries.
struct TerminalReport {
  enum class Kind : std::uint8_t {
    device_attributes,  // CSI ? class ; attribute ... c: `sixel` when one is 4
    cell_size,          // CSI 6 ; height ; width t: a character cell in pixels
    graphics_geometry,  // CSI ? 2 ; 0 ; width ; height S: the largest sixel image
  };
  Kind kind = Kind::device_attributes;
  bool sixel = false;
  int width = 0;
  int height = 0;
  bool operator==(const TerminalReport&) const = default;
};

class TerminalInputDecoder {
 public:
  // Decodes bytes; complete keys are appended to `keys`, the left mouse
  // button's presses (true) and releases (false) to `left_button` and the
  // terminal's replies that the presenter asks for to `reports`, each if
  // given. Bytes that may be the start of a longer sequence are held back.
  void feed(std::span<const std::uint8_t> bytes, std::vector<KeyEvent>& keys,
            std::vector<bool>* left_button = nullptr,
            std::vector<TerminalReport>* reports = nullptr);
  // Whether bytes are held back waiting for the rest of a sequence.
  bool holding() const { return !held_.empty(); }
  // The rest did not come in time: an Esc on its own is the Esc key, Esc
  // with [ or O (that could have begun a sequence) is Alt with that key; any
  // other unfinished sequence is dropped.
  void time_out(std::vector<KeyEvent>& keys);

 private:
  // Decodes from the start of held_; false when more bytes are needed.
  bool decode_one(std::vector<KeyEvent>& keys);
  // A mouse report's button byte (without the X10 offset), pressed or not.
  void mouse_report(int button, bool press);
  std::vector<std::uint8_t> held_;
  // A reply to a query (CSI with the final byte and its parameters).
  void report(std::string_view parameters, std::uint8_t final_byte);
  std::vector<bool>* left_button_ = nullptr;
  std::vector<TerminalReport>* reports_ = nullptr;
};

}  // namespace beeplo::platform
