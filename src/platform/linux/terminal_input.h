// Turns the bytes a terminal sends into PC key presses.
//
// Each decoded key is a `KeyEvent` as the PC keyboard would report its
// press: the scan code, and the keyboard-buffer entry that the system's
// keyboard routine makes of it. A terminal reports no releases and no Ctrl
// key of its own: Ctrl with a letter arrives as the letter's key with its
// control character (Ctrl-W: 0x17 on W's key), which the machine's keyboard
// routine types as the plain letter unless the program takes Ctrl
// (Machine::ctrl_letters), as on a PC whose keyboard routine never sees the
// Ctrl press that the program's handler drops.
//
// Understood: printable ASCII; UTF-8 characters that code page 437 has (such
// as £); Enter (CR or LF), Tab, Backspace (DEL or BS), Esc; Alt with a key
// that types printable ASCII, which a terminal sends as Esc and the
// character at once (an Esc on its own is the Esc key); the cursor keys,
// Home, End, Page Up/Down, Ins, Del and F1-F10 in the xterm, VT220, rxvt and
// Linux console encodings, with or without modifiers (modifiers are
// ignored). Mouse reports (SGR and the older X10 encoding) say when the
// left button goes down and up; the replies to the presenter's queries
// (device attributes, cell size, sixel geometry, the keyboard protocol's
// flags) are reported. Other sequences (F11 and up, other mouse reports,
// other replies, focus reports, bracketed-paste marks) are swallowed whole,
// never typed as characters.
//
// The progressive keyboard protocol (CSI u, as kitty, foot, WezTerm and
// Ghostty speak it) is understood too, with every key as an escape code,
// event types and the text of each key: a press or a repeat gives the same
// PC key as the terminal's usual encoding would (Ctrl with a key as the
// control character it would send, Alt as the PC's Alt key), a release
// gives none, keys of their own (Shift, Ctrl, the locks, F11 and up, media
// keys) give none. The keying keys (the key line device `keyboard`) are
// taken out: their presses and releases are reported as key line edges and
// type nothing, repeats change nothing, and while a keying key that is a
// modifier (right Ctrl) is held, other keys come without that modifier
// unless its twin on the other side is held too. When the terminal's window
// loses focus, its keys' releases would not be seen: the keying keys count
// as released.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/machine.h"

namespace beeplo::platform {

// What the terminal says of itself in reply to the presenter's queries.
struct TerminalReport {
  enum class Kind : std::uint8_t {
    device_attributes,  // CSI ? class ; attribute ... c: `sixel` when one is 4
    cell_size,          // CSI 6 ; height ; width t: a character cell in pixels
    graphics_geometry,  // CSI ? 2 ; 0 ; width ; height S: the largest sixel image
    keyboard_flags,     // CSI ? flags u: the keyboard protocol is spoken
  };
  Kind kind = Kind::device_attributes;
  bool sixel = false;
  int width = 0;
  int height = 0;
  int flags = 0;  // keyboard_flags: the flags in effect
  bool operator==(const TerminalReport&) const = default;
};

// A keying key of the keyboard protocol went down or up.
struct KeyingEdge {
  std::uint32_t key;  // its number in the protocol
  bool down;
  bool operator==(const KeyingEdge&) const = default;
};

class TerminalInputDecoder {
 public:
  // `keying_keys`: the keys of the keyboard protocol that key, by number.
  explicit TerminalInputDecoder(std::vector<std::uint32_t> keying_keys = {})
      : keying_keys_(std::move(keying_keys)) {}

  // Decodes bytes; complete keys are appended to `keys`, the left mouse
  // button's presses (true) and releases (false) to `left_button` (the
  // right button's to `right_button`, for a paddle on the mouse), the
  // terminal's replies that the presenter asks for to `reports` and the
  // keying keys' edges to `keying`, each if given. Bytes that may be the
  // start of a longer sequence are held back.
  void feed(std::span<const std::uint8_t> bytes, std::vector<KeyEvent>& keys,
            std::vector<bool>* left_button = nullptr,
            std::vector<TerminalReport>* reports = nullptr,
            std::vector<KeyingEdge>* keying = nullptr, std::vector<bool>* right_button = nullptr);
  // Every key counts as released (no one reads the terminal for a while):
  // the releases of the keying keys held are appended to `keying`.
  void keys_released(std::vector<KeyingEdge>& keying);
  // Whether bytes are held back waiting for the rest of a sequence.
  bool holding() const { return !held_.empty() || discarding_; }
  // The rest did not come in time: an Esc on its own is the Esc key, Esc
  // with [ or O (that could have begun a sequence) is Alt with that key; any
  // other unfinished sequence is dropped. A sequence longer than any key
  // (96 bytes) is dropped whole, however it arrives, up to its final byte.
  void time_out(std::vector<KeyEvent>& keys);

 private:
  // Decodes from the start of held_; false when more bytes are needed.
  bool decode_one(std::vector<KeyEvent>& keys);
  // A mouse report's button byte (without the X10 offset), pressed or not.
  void mouse_report(int button, bool press);
  std::vector<std::uint8_t> held_;
  // A sequence longer than any key is being dropped up to its final byte.
  bool discarding_ = false;
  // A reply to a query (CSI with the final byte and its parameters).
  void report(std::string_view parameters, std::uint8_t final_byte);
  // A key of the keyboard protocol: CSI key ; modifiers ; text u.
  struct ProtocolKey;
  void protocol_key(const ProtocolKey& key, std::vector<KeyEvent>& keys);
  void keying_edge(std::uint32_t key, bool down);
  // The modifier bits that only keying keys hold.
  int keying_modifiers() const;
  std::vector<bool>* left_button_ = nullptr;
  std::vector<bool>* right_button_ = nullptr;
  std::vector<TerminalReport>* reports_ = nullptr;
  std::vector<KeyingEdge>* keying_ = nullptr;
  const std::vector<std::uint32_t> keying_keys_;
  // Which keying keys are down, and which modifier keys (left Shift to
  // right Meta) are held, as the protocol's press and release events say.
  std::vector<bool> keying_down_ = std::vector<bool>(keying_keys_.size());
  std::uint16_t modifier_keys_held_ = 0;
};

}  // namespace beeplo::platform
