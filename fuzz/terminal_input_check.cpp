// The terminal input decoder on any byte stream, cut into pieces as reads
// of the terminal would cut it.
#include <cstddef>
#include <vector>

#include "checks.h"
#include "platform/linux/terminal_input.h"
#include "platform/pc_keys.h"

namespace beeplo::fuzz {

namespace {

using platform::KeyEvent;
using platform::KeyingEdge;
using platform::TerminalInputDecoder;
using platform::TerminalReport;

// The keyboard protocol's numbers of right Ctrl and of [, two keying keys.
constexpr std::uint32_t right_ctrl = 57448;
constexpr std::uint32_t left_brace = 91;

struct Decoded {
  std::vector<KeyEvent> keys;
  std::vector<bool> left_button;
  std::vector<TerminalReport> reports;
  std::vector<KeyingEdge> keying;

  void feed(TerminalInputDecoder& decoder, Bytes bytes) {
    decoder.feed(bytes, keys, &left_button, &reports, &keying);
  }
  bool operator==(const Decoded& other) const {
    if (keys.size() != other.keys.size()) return false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i].scan_code != other.keys[i].scan_code ||
          keys[i].buffer_entry != other.keys[i].buffer_entry) {
        return false;
      }
    }
    return left_button == other.left_button && reports == other.reports && keying == other.keying;
  }
};

bool is_key(const KeyEvent& key, const KeyEvent& expected) {
  return key.scan_code == expected.scan_code && key.buffer_entry == expected.buffer_entry;
}

}  // namespace

void terminal_input_check(Bytes data) {
  if (data.empty()) return;
  // The first byte chooses the keying keys and how the stream is cut.
  const std::uint8_t control = data[0];
  const Bytes stream = data.subspan(1);
  std::vector<std::uint32_t> keying_keys;
  if ((control & 1) != 0) keying_keys = {right_ctrl, left_brace};

  TerminalInputDecoder whole_decoder(keying_keys);
  Decoded whole;
  whole.feed(whole_decoder, stream);

  TerminalInputDecoder pieces_decoder(keying_keys);
  Decoded pieces;
  std::uint32_t cut = control;
  for (std::size_t at = 0; at < stream.size();) {
    cut = cut * 1103515245U + 12345U;
    const std::size_t length = std::min<std::size_t>(1 + (cut >> 16) % 17, stream.size() - at);
    pieces.feed(pieces_decoder, stream.subspan(at, length));
    at += length;
  }
  check(pieces == whole, "the stream decodes the same in pieces as whole");
  check(whole_decoder.holding() == pieces_decoder.holding(), "the same bytes are held back");

  // Never stuck: typing goes on after whatever came, without a time-out.
  const std::vector<std::uint8_t> typed(200, 'a');
  const std::size_t keys_before = whole.keys.size();
  whole.feed(whole_decoder, typed);
  std::size_t letters = 0;
  for (std::size_t i = keys_before; i < whole.keys.size(); ++i) {
    if (is_key(whole.keys[i], platform::character_key('a'))) ++letters;
  }
  check(letters >= 190, "the letters typed after the stream come out");
  check(!whole_decoder.holding(), "nothing held after the letters");

  // The time-out ends whatever was held; an Esc alone then is the Esc key.
  pieces_decoder.time_out(pieces.keys);
  check(!pieces_decoder.holding(), "nothing is held after the time-out");
  const std::size_t before_escape = pieces.keys.size();
  const std::uint8_t escape[] = {0x1B};
  pieces.feed(pieces_decoder, escape);
  check(pieces.keys.size() == before_escape, "an Esc waits for what may follow it");
  check(pieces_decoder.holding(), "the Esc is held back");
  pieces_decoder.time_out(pieces.keys);
  check(pieces.keys.size() == before_escape + 1 &&
            is_key(pieces.keys.back(), platform::character_key(0x1B)),
        "an Esc on its own comes out as the Esc key");
}

}  // namespace beeplo::fuzz
