/*
 * Feeds a terminal's bytes to TerminalInputDecoder and checks what comes out: PC keys, mouse
 * button edges, replies to queries and the edges of keying keys. Each feed appends to the caller's
 * vectors, and a null pointer stands for an output that the test does not look at. The decoder
 * keeps an unfinished sequence from one feed to the next, so several tests cut the input into
 * pieces; time_out ends that wait. The table tests make a new decoder for each case, so nothing
 * held by one case reaches the next.
 */
#include "platform/linux/terminal_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace beeplo::platform {
namespace {

// A key as "scan:entry" in hex, for readable comparisons.
std::string key_text(const KeyEvent& k) {
  // The text takes 7 characters and the closing zero, as in "1E:1E61": scan code 1E, then the
  // entry with 1E in its high byte and the letter's 61 in its low byte.
  char text[16];
  std::snprintf(text, sizeof text, "%02X:%04X", k.scan_code, k.buffer_entry);
  return text;
}

// Decodes the bytes in a single feed on a fresh decoder. With then_time_out false, whatever the
// decoder still holds at the end is left out of the result, which is how a test sees that
// something is held back.
std::vector<std::string> decode(std::string_view bytes, bool then_time_out = true) {
  TerminalInputDecoder decoder;
  std::vector<KeyEvent> keys;
  decoder.feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, keys);
  if (then_time_out) decoder.time_out(keys);
  std::vector<std::string> texts;
  for (const KeyEvent& k : keys) texts.push_back(key_text(k));
  return texts;
}

using Keys = std::vector<std::string>;

TEST(TerminalInput, KeysDecodeToThePcsScanCodesAndBufferEntries) {
  struct Case {
    const char* name;
    std::string bytes;
    Keys keys;
  };
  // Two spellings here matter. The zero byte of Ctrl-space needs the count and character
  // constructor, since a string made from a literal ends at the first zero. Where a digit follows
  // an Esc, the literal is split, because a hex escape takes in every hex digit after it: "\x1b1"
  // would be one character, not Esc and 1.
  const std::vector<Case> cases = {
      {"letter", "a", {"1E:1E61"}},
      {"shifted", "A", {"1E:1E41"}},
      {"digit and symbol", "1!", {"02:0231", "02:0221"}},
      {"space", " ", {"39:3920"}},
      {"Enter as CR", "\r", {"1C:1C0D"}},
      {"Enter as LF", "\n", {"1C:1C0D"}},
      {"Tab", "\t", {"0F:0F09"}},
      {"Backspace as DEL", "\x7f", {"0E:0E08"}},
      {"Backspace as BS", "\x08", {"0E:0E08"}},
      // Ctrl with a letter: the control character on the letter's key (the
      // keyboard routine makes the letter of it unless the program takes Ctrl).
      {"Ctrl-C", "\x03", {"2E:2E03"}},
      {"Ctrl-Z", "\x1a", {"2C:2C1A"}},
      {"Ctrl-S", "\x13", {"1F:1F13"}},
      {"Ctrl-W", "\x17", {"11:1117"}},
      {"Ctrl-backslash", "\x1c", {"2B:2B5C"}},
      {"Ctrl-space", std::string(1, '\0'), {"39:3920"}},
      {"Up, Down, Right, Left (CSI)",
       "\x1b[A\x1b[B\x1b[C\x1b[D",
       {"48:4800", "50:5000", "4D:4D00", "4B:4B00"}},
      {"arrows (SS3, application mode)", "\x1bOA\x1bOD", {"48:4800", "4B:4B00"}},
      {"arrow with modifiers", "\x1b[1;5A", {"48:4800"}},
      {"Ins, Del", "\x1b[2~\x1b[3~", {"52:5200", "53:5300"}},
      {"Home, End",
       "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH",
       {"47:4700", "4F:4F00", "47:4700", "4F:4F00", "47:4700"}},
      {"Page Up, Page Down", "\x1b[5~\x1b[6~", {"49:4900", "51:5100"}},
      {"F1-F4 (SS3)", "\x1bOP\x1bOQ\x1bOR\x1bOS", {"3B:3B00", "3C:3C00", "3D:3D00", "3E:3E00"}},
      {"F1-F5 (VT220)",
       "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
       {"3B:3B00", "3C:3C00", "3D:3D00", "3E:3E00", "3F:3F00"}},
      {"F6-F10",
       "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {"40:4000", "41:4100", "42:4200", "43:4300", "44:4400"}},
      {"F1-F5 (Linux console)", "\x1b[[A\x1b[[E", {"3B:3B00", "3F:3F00"}},
      {"F1 with modifiers", "\x1b[1;2P\x1bO2P", {"3B:3B00", "3B:3B00"}},
      {"F11 as the enhanced keyboard gives it; F12 no key here", "\x1b[23~\x1b[24~", {"57:8500"}},
      {"Alt-W", "\x1bw", {"11:1100"}},
      {"mouse report, focus, device reply", "\x1b[<0;10;5M\x1b[I\x1b[?62;c", {}},
      {"bracketed paste marks", "\x1b[200~x\x1b[201~", {"2D:2D78"}},
      {"pound sign (UTF-8)", "\xc2\xa3", {"00:009C"}},
      {"e acute and a box corner", "\xc3\xa9\xe2\x95\x94", {"00:0082", "00:00C9"}},
      {"characters the code page lacks", "\xe2\x82\xac\xf0\x9f\x98\x80", {}},
      {"invalid and overlong UTF-8", "\xff\xc0\xaf\x80z", {"2C:2C7A"}},
      {"UTF-8 broken off by ASCII", "\xe2\x95q", {"10:1071"}},
      {"Alt with a letter (Esc and the letter at once)", "\x1bx\x1bX", {"2D:2D00", "2D:2D00"}},
      {"Alt with the top row's keys",
       "\x1b"
       "1"
       "\x1b"
       "0\x1b-\x1b=\x1b!",
       {"02:7800", "0B:8100", "0C:8200", "0D:8300", "02:7800"}},
      {"Alt with punctuation", "\x1b,\x1b/", {"33:3300", "35:3500"}},
      {"Alt with the space bar", "\x1b ", {"39:3920"}},
      {"Esc before a control key", "\x1b\r", {"01:011B", "1C:1C0D"}},
      {"Esc Esc", "\x1b\x1b", {"01:011B", "01:011B"}},
      {"Esc before a UTF-8 character", "\x1b\xc2\xa3", {"01:011B", "00:009C"}},
  };
  // Whole lists are compared, so a key too many or keys in the wrong order fail as well. The
  // time-out in decode matters to cases that end in a lone Esc, such as Esc Esc.
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.name;
}

// For a paddle on the mouse: the right button's presses and releases too.
TEST(TerminalInput, MouseReportsGiveTheRightButtonForAPaddle) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<bool> left;
    std::vector<bool> right;
  };
  // In an SGR report the low two bits of the first number are the button (0 left, 1 middle, 2
  // right), 16 is added for Ctrl and 32 for movement: 18 is the right button with Ctrl, 34 a right
  // drag. A final M is a press, m a release. X10 adds 32 to each value, so a quotation mark (34)
  // is the right button and # (35) is a release that does not say of which button; that is why
  // left gets a false without any press before it.
  const Case cases[] = {
      {"SGR right press and release", "\x1b[<2;1;1M\x1b[<2;1;1m", {}, {true, false}},
      {"SGR squeeze, let go right then left",
       "\x1b[<0;1;1M\x1b[<2;1;1M\x1b[<2;1;1m\x1b[<0;1;1m",
       {true, false},
       {true, false}},
      {"SGR with Ctrl; the middle button and a right drag are none",
       "\x1b[<18;1;1M\x1b[<1;1;1M\x1b[<34;2;2M",
       {},
       {true}},
      {"X10: a release is both buttons'", "\x1b[M\"!!\x1b[M#!!", {false}, {true, false}},
  };
  for (const Case& c : cases) {
    TerminalInputDecoder decoder;
    std::vector<KeyEvent> keys;
    std::vector<bool> left;
    std::vector<bool> right;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    // The two null pointers skip the query reports and the keying edges, to reach the right
    // button's output at the end.
    decoder.feed({bytes, c.bytes.size()}, keys, &left, nullptr, nullptr, &right);
    EXPECT_EQ(left, c.left) << c.name;
    EXPECT_EQ(right, c.right) << c.name;
    EXPECT_TRUE(keys.empty()) << c.name;
  }
}

TEST(TerminalInput, MouseReportsGiveTheLeftButtonsPressesAndReleasesAndNoKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<bool> left_button;
  };
  // Modifiers add 4 for Shift, 8 for Alt and 16 for Ctrl to the button number, so 4 and 24 are
  // still the left button. 32 marks a drag and 64 the wheel, and neither is an edge of the button.
  // In X10 the space (32) is button 0.
  const Case cases[] = {
      {"SGR press and release", "\x1b[<0;10;5M\x1b[<0;10;5m", {true, false}},
      {"SGR with Shift, Alt, Ctrl", "\x1b[<4;1;1M\x1b[<24;1;1m", {true, false}},
      {"SGR drag, wheel, middle and right button",
       "\x1b[<32;2;2M\x1b[<64;1;1M\x1b[<1;1;1M"
       "\x1b[<2;1;1M\x1b[<2;1;1m",
       {}},
      {"X10 press and release", "\x1b[M !!\x1b[M#!!", {true, false}},
      {"X10 right button", "\x1b[M\"!!", {}},
      {"a report between keys", "a\x1b[<0;80;25Mb", {true}},
  };
  for (const Case& c : cases) {
    TerminalInputDecoder decoder;
    std::vector<KeyEvent> keys;
    std::vector<bool> left_button;
    // Byte by byte, as a slow terminal might send them.
    for (const char byte : c.bytes) {
      const auto b = static_cast<std::uint8_t>(byte);
      // No output is given for the right button, so its reports must leave no trace here, neither
      // as a left edge nor as keys.
      decoder.feed({&b, 1}, keys, &left_button);
    }
    EXPECT_EQ(left_button, c.left_button) << c.name;
    // The low byte of an entry is its character. Only the last case types a and b; a digit or an M
    // that leaked out of a report would make keys longer than this count.
    std::size_t letters = 0;
    for (const KeyEvent& k : keys)
      letters += (k.buffer_entry & 0xFF) == 'a' || (k.buffer_entry & 0xFF) == 'b';
    EXPECT_EQ(keys.size(), letters) << c.name << ": a report types nothing";
    EXPECT_FALSE(decoder.holding()) << c.name;
  }
}

TEST(TerminalInput, AnEscIsHeldUntilTheSequenceIsCompleteOrTheWaitIsOver) {
  TerminalInputDecoder decoder;
  std::vector<KeyEvent> keys;
  const std::uint8_t esc[] = {0x1B};
  decoder.feed(esc, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.holding());
  // The rest of a sequence split between two reads.
  const std::uint8_t rest[] = {'[', '2', '1', '~'};
  decoder.feed(rest, keys);
  ASSERT_EQ(keys.size(), 1U);
  EXPECT_EQ(key_text(keys[0]), "44:4400");
  EXPECT_FALSE(decoder.holding());

  // A lone Esc comes out only at the time-out.
  keys.clear();
  decoder.feed(esc, keys);
  decoder.time_out(keys);
  ASSERT_EQ(keys.size(), 1U);
  EXPECT_EQ(key_text(keys[0]), "01:011B");
  EXPECT_FALSE(decoder.holding());
}

TEST(TerminalInput, UnfinishedSequencesAtTheTimeOut) {
  // Esc and [ could start a sequence or be Alt with that key. When the wait ends with nothing
  // more, Alt is what remains: the scan code of the key, 1A, with a zero low byte. Once parameters
  // have followed, as in the third check, that reading is out and the bytes are dropped.
  EXPECT_EQ(decode("\x1b[", true), (Keys{"1A:1A00"})) << "Alt with [";
  EXPECT_EQ(decode("\x1bO", true), (Keys{"18:1800"})) << "Alt with O";
  EXPECT_EQ(decode("\x1b[1;5", true), Keys{}) << "a part of a sequence is no key";
  EXPECT_EQ(decode("\xe2\x95", true), Keys{});
  EXPECT_EQ(decode("\x1b[1;5", false), Keys{}) << "held, nothing yet";
}

// A sequence longer than any key (96 bytes) is dropped whole, up to its
// final byte, however the reads cut it (the fuzzer found one that was read
// as a sequence when whole and typed its tail when cut); what follows it
// comes out, and so does what is typed after the time-out.
TEST(TerminalInput, ARunawaySequenceIsDroppedWholeAndDoesNotHoldBackWhatFollows) {
  // Esc, [ and 100 digits make 102 bytes, past the limit of 96 and still without a final byte. In
  // rest the digits and semicolons go on with the parameters, the c is the final byte that ends
  // the sequence, and the b after it is the first byte that is a key again.
  const std::string runaway = "\x1b[" + std::string(100, '1');
  const std::string rest = "61;4;4cb";
  const auto bytes = [](const std::string& text) {
    // The span does not own the bytes. Passing a temporary string is fine only because it lives
    // until the end of the whole feed statement; a span kept for a later statement would dangle.
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  TerminalInputDecoder whole;
  std::vector<KeyEvent> whole_keys;
  whole.feed(bytes(runaway + rest), whole_keys);
  ASSERT_EQ(whole_keys.size(), 1U);
  EXPECT_EQ(key_text(whole_keys[0]), "30:3062") << "only the b after the sequence";

  TerminalInputDecoder pieces;
  std::vector<KeyEvent> keys;
  // The cut falls after the limit has been passed, so the decoder must remember that it is
  // dropping, although it has no key to show for it.
  pieces.feed(bytes(runaway), keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(pieces.holding()) << "the rest of the sequence is still to be dropped";
  pieces.feed(bytes(rest), keys);
  ASSERT_EQ(keys.size(), 1U);
  EXPECT_EQ(key_text(keys[0]), "30:3062");

  // The time-out must also end the dropping. Otherwise the 1 would count as one more parameter and
  // the a as the final byte, and both would be lost.
  keys.clear();
  pieces.feed(bytes(runaway), keys);
  pieces.time_out(keys);
  EXPECT_FALSE(pieces.holding());
  pieces.feed(bytes("1a"), keys);
  ASSERT_EQ(keys.size(), 2U) << "after the time-out, what is typed is typed";
  EXPECT_EQ(key_text(keys[1]), "1E:1E61");
}

// The replies to the presenter's queries are reported, never typed, also
// when they arrive in pieces between keys.
TEST(TerminalInput, RepliesToTheQueriesAreReportedAndTypeNothing) {
  using Kind = TerminalReport::Kind;
  struct Case {
    std::string bytes;
    std::vector<TerminalReport> reports;
  };
  // A 4 makes the device_attributes report true only as a later parameter: the first is the
  // terminal's class, so ?62;4 counts and ?4;6 does not. An empty field spoils the whole reply.
  // The cell size arrives as height and then width, so 16;8 is reported as 8 by 16, while the
  // graphics geometry already has the width first.
  const Case cases[] = {
      {"\x1b[?63;1;2;4;6;9;15;16;22;28c", {{Kind::device_attributes, true}}},  // xterm -ti vt340
      {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", {{Kind::device_attributes, false}}},
      {"\x1b[?1;2c", {{Kind::device_attributes, false}}},
      {"\x1b[?4;6c", {{Kind::device_attributes, false}}},  // class 4 is no sixel
      {"\x1b[?62;4c", {{Kind::device_attributes, true}}},
      {"\x1b[6;16;8t", {{Kind::cell_size, false, 8, 16}}},
      {"\x1b[?2;0;800;480S", {{Kind::graphics_geometry, false, 800, 480}}},
      {"\x1b[?2;3;0;0S", {}},   // a failure
      {"\x1b[4;400;640t", {}},  // the text area, not asked for
      {"\x1b[?;4c", {}},
      {"\x1b[?62;4;c", {}},
      {"\x1b[?31u", {{Kind::keyboard_flags, false, 0, 0, 31}}},
      {"\x1b[?0u", {{Kind::keyboard_flags, false, 0, 0, 0}}},
      {"\x1b[?u", {}},
  };
  for (const Case& c : cases) {
    // The Esc is cut off so that the trace does not send a raw control character to the terminal
    // that shows it.
    SCOPED_TRACE(c.bytes.substr(1));
    // The first feed holds the a and this many bytes of the reply: with 0 the reply arrives whole,
    // with 3 it breaks just after its third byte, as between "\x1b[?" and the rest.
    for (const std::size_t split : {std::size_t{0}, std::size_t{3}}) {
      TerminalInputDecoder decoder;
      std::vector<KeyEvent> keys;
      std::vector<TerminalReport> reports;
      const std::string bytes = "a" + c.bytes + "b";
      const auto feed = [&](std::string_view part) {
        decoder.feed({reinterpret_cast<const std::uint8_t*>(part.data()), part.size()}, keys,
                     nullptr, &reports);
      };
      feed(std::string_view(bytes).substr(0, 1 + split));
      feed(std::string_view(bytes).substr(1 + split));
      EXPECT_EQ(reports, c.reports);
      ASSERT_EQ(keys.size(), 2u) << "only a and b";
    }
  }
}

// The progressive keyboard protocol, every key as an escape code with its
// event type and text: the PC keys of the terminal's usual encoding, and
// the keying keys' edges instead of keys.
TEST(TerminalInput, TheKeyboardProtocolGivesThePcKeysAndTheKeyingKeysEdges) {
  constexpr std::uint32_t right_ctrl = 57448;
  struct Case {
    const char* name;
    std::string bytes;
    Keys keys;
    std::vector<KeyingEdge> keying;
    // Most cases key with the right Ctrl and leave this out; the one that names '[' shows that a
    // key which normally types gives edges only, while its neighbour ']' still types.
    std::vector<std::uint32_t> keying_keys = {right_ctrl};
  };
  const KeyingEdge ctrl_down{right_ctrl, true};
  const KeyingEdge ctrl_up{right_ctrl, false};
  // The fields are key, modifiers and text. The modifiers are sent as 1 plus their bits (Shift 1,
  // Alt 2, Ctrl 4, Caps Lock 64, Num Lock 128), so 5 is Ctrl, 65 Caps Lock, 129 Num Lock, and 0 is
  // invalid. After a colon comes the event: 2 is a repeat, 3 a release. In the case with other
  // keys, 51;5 types a plain 3 while the keying Ctrl is down, because that Ctrl is taken off;
  // after its release the same bytes are Ctrl-3, which gives Esc.
  const std::vector<Case> cases = {
      {"a letter by its text", "\x1b[97;;97u", {"1E:1E61"}, {}},
      {"its release types nothing", "\x1b[97;1:3u", {}, {}},
      {"a repeat types again", "\x1b[97;1:2;97u", {"1E:1E61"}, {}},
      {"Shift, with the text", "\x1b[97:65;2;65u", {"1E:1E41"}, {}},
      {"Shift without text: the shifted key", "\x1b[49:33;2u", {"02:0221"}, {}},
      {"Shift without text or alternate: a capital", "\x1b[97;2u", {"1E:1E41"}, {}},
      {"Caps Lock without text", "\x1b[97;65u", {"1E:1E41"}, {}},
      {"a key without anything", "\x1b[122u", {"2C:2C7A"}, {}},
      {"the pound sign by its text", "\x1b[163;;163u", {"00:009C"}, {}},
      {"Enter, Tab, Backspace, Esc at once",
       "\x1b[13u\x1b[9u\x1b[127u\x1b[27u",
       {"1C:1C0D", "0F:0F09", "0E:0E08", "01:011B"},
       {}},
      {"Esc released", "\x1b[27;1:3u", {}, {}},
      {"Ctrl with a letter: its control character",
       "\x1b[99;5u\x1b[119;5u",
       {"2E:2E03", "11:1117"},
       {}},
      {"Ctrl-H, -M and -[ as the control characters they send",
       "\x1b[104;5u\x1b[109;5u\x1b[91;5u",
       {"0E:0E08", "1C:1C0D", "01:011B"},
       {}},
      {"Ctrl with a key that it leaves alone", "\x1b[44;5u", {"33:332C"}, {}},
      {"Alt-x: the PC's Alt key", "\x1b[120;3u", {"2D:2D00"}, {}},
      {"F1, Up, F5; releases type nothing",
       "\x1b[P\x1b[1;1:3P\x1b[1;1:2A\x1b[1;1:3A\x1b[15~\x1b[15;1:3~",
       {"3B:3B00", "48:4800", "3F:3F00"},
       {}},
      {"the keypad",
       "\x1b[57404;129;53u\x1b[57404;129:3u\x1b[57419u\x1b[57414u\x1b[57413;5u",
       {"06:0635", "48:4800", "1C:1C0D", "0D:0D2B"},
       {}},
      {"keys of their own: Shift, Caps Lock, F13, a media key",
       "\x1b[57441;2u\x1b[57441;1:3u\x1b[57358;65u\x1b[57376u\x1b[57428u",
       {},
       {}},
      {"the keying key: press, repeat, release",
       "\x1b[57448;5u\x1b[57448;5:2u\x1b[57448;1:3u",
       {},
       {ctrl_down, ctrl_up}},
      {"while it keys, other keys come without its Ctrl",
       "\x1b[57448;5u\x1b[51;5u\x1b[104;5:2u\x1b[57448;1:3u\x1b[51;5u",
       {"04:0433", "23:2368", "01:011B"},
       {ctrl_down, ctrl_up}},
      {"the other Ctrl held counts",
       "\x1b[57442;5u\x1b[57448;5u\x1b[51;5u",
       {"01:011B"},
       {ctrl_down}},
      {"focus lost: the keying key counts as up",
       "\x1b[57448;5u\x1b[I\x1b[O",
       {},
       {ctrl_down, ctrl_up}},
      {"a keying key that types",
       "\x1b[91;;91u\x1b[91;1:3u\x1b[93;;93u",
       {"1B:1B5D"},
       {{'[', true}, {'[', false}},
       {'['}},
      {"the usual bytes still type", "x\r", {"2D:2D78", "1C:1C0D"}, {}},
      {"broken fields type nothing", "\x1b[97;0u\x1b[97;;;97u\x1b[9999999u", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalInputDecoder decoder(c.keying_keys);
    std::vector<KeyEvent> keys;
    std::vector<KeyingEdge> keying;
    // Byte by byte, as a slow terminal might send them.
    for (const char byte : c.bytes) {
      const auto b = static_cast<std::uint8_t>(byte);
      decoder.feed({&b, 1}, keys, nullptr, nullptr, &keying);
    }
    // time_out is never called here: the protocol sends Esc as the complete sequence 27u, so the
    // key comes out without a wait.
    EXPECT_FALSE(decoder.holding()) << "no wait for the rest of an Esc";
    Keys texts;
    for (const KeyEvent& k : keys) texts.push_back(key_text(k));
    EXPECT_EQ(texts, c.keys);
    EXPECT_EQ(keying, c.keying);
  }
}

TEST(TerminalInput, KeysReleasedLetsGoOfTheKeyingKeysHeldOnly) {
  // Both Ctrl keys may key, but only 57448 is pressed below. An edge for 57442 would report the
  // release of a key that was never down.
  TerminalInputDecoder decoder({57442, 57448});
  std::vector<KeyEvent> keys;
  std::vector<KeyingEdge> keying;
  const std::string bytes = "\x1b[57448;5u";
  decoder.feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, keys, nullptr,
               nullptr, &keying);
  std::vector<KeyingEdge> released;
  decoder.keys_released(released);
  EXPECT_EQ(released, (std::vector<KeyingEdge>{{57448, false}}));
  released.clear();
  // The first call has also cleared the decoder's record of the key, so a second one has nothing
  // left to release.
  decoder.keys_released(released);
  EXPECT_TRUE(released.empty());
}

}  // namespace
}  // namespace beeplo::platform
