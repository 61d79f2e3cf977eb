// Keyboard input: the keyboard interrupt routine and the state it shares with
// the main flow.
#pragma once

#include <atomic>
#include <cstdint>

namespace beeplo {

// 1 while the edit pane has the keyboard (capture mode).
extern std::atomic<std::uint8_t> edit_capture;
// 1 only while line_prompt waits for the line.
extern std::atomic<std::uint8_t> line_prompt_active;
// Capture mode's one-key slot: the key code taken at the handler's last run
// (0 when that run found none), and the number of the last F-key it saw.
extern std::atomic<std::uint8_t> last_key;
extern std::atomic<std::uint8_t> last_function_key;

// The program's keyboard interrupt routine: drops Ctrl and Num Lock (and Esc
// while a line is typed), chains to the previous routine, and in capture mode
// takes the key out of the keyboard buffer for the edit pane.
void keyboard_handler();

}  // namespace beeplo
