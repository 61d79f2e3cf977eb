// Keyboard input: the keyboard interrupt routine, the state it shares with
// the main flow, the key readers and the line prompt.
//
// Keys reach the main flow in one of two modes. In console mode (the edit
// pane closed) they wait in the keyboard buffer and the readers take them
// through the console. In capture mode (`interrupts.edit_capture` 1) the
// handler takes each key out of the buffer at once, hands it to the edit pane
// and leaves it in the one-key slot `interrupts.last_key` /
// `interrupts.last_function_key`, which is all the readers see; the next
// keyboard interrupt overwrites what no reader took. The flags and the slot
// are interrupt-level state (interrupt/interrupt_state.h).
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace beeplo {

// Key codes: a character key gives its character, an extended key its scan
// code OR 0x80; 0 is no key.
inline constexpr std::uint8_t key_backspace = 0x08;
inline constexpr std::uint8_t key_enter = 0x0D;
inline constexpr std::uint8_t key_escape = 0x1B;
inline constexpr std::uint8_t key_f1 = 0xBB;
inline constexpr std::uint8_t key_f10 = 0xC4;
inline constexpr std::uint8_t key_f11 = 0x85;    // the enhanced keyboard's code, scan 0x57
inline constexpr std::uint8_t key_alt_w = 0x91;  // Alt with W: W's scan code, 0x11
inline constexpr std::uint8_t key_ctrl_w = 0x17;
inline constexpr std::uint8_t key_up = 0xC8;
inline constexpr std::uint8_t key_left = 0xCB;
inline constexpr std::uint8_t key_right = 0xCD;
inline constexpr std::uint8_t key_down = 0xD0;
inline constexpr std::uint8_t key_insert = 0xD2;
inline constexpr std::uint8_t key_delete = 0xD3;

// F1 to F10 as 1 to 10.
constexpr std::uint8_t function_key_number(std::uint8_t key_code) {
  return static_cast<std::uint8_t>(key_code - (key_f1 - 1));
}
constexpr bool is_function_key(std::uint8_t key_code) {
  return key_code >= key_f1 && key_code <= key_f10;
}

// The program's keyboard interrupt routine: drops Ctrl and Num Lock (and Esc
// while a line is typed), chains to the previous routine, and in capture mode
// takes the key out of the keyboard buffer for the edit pane.
void keyboard_handler();

// A key if one is waiting, else 0; does not wait.
std::uint16_t key_poll();
// Whether key_poll would give a key now (without taking it).
bool key_ready();
// Waits for a new key; keys typed before the call are discarded.
std::uint16_t key_wait();
// Like key_poll, with F1 to F10 as 1 to 10. In capture mode only Esc and
// the F-keys are reported; any other key is taken and reported as 0.
std::uint8_t key_poll_fkeys();

// Shows the prompt at the 1-based (row, column), blanks the entry field of
// n characters (at most 81) and reads a line with echo; Esc does nothing,
// Enter ends it. The number of characters typed; the text is in
// toolkit.line_buffer.
// Not for capture mode.
int line_prompt(int row, int column, int n, const char* prompt);
// A line of at most 5 characters read as a decimal number, kept to its low
// 16 bits; 0 when nothing or no number was typed.
std::int16_t number_prompt(int row, int column, const char* prompt);

}  // namespace beeplo
