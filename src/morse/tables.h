// The Morse vocabulary and the speed steps: four constant tables.
//
// A code byte holds one character: its highest set bit is a sentinel, the
// bits below it are the elements, first element most significant, 1 for a
// dash and 0 for a dot. 0x02 is one dot, 0x05 is dot dash, 0 is no code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace beeplo {

// The first and last character that morse_table holds (',' and '[').
inline constexpr std::uint8_t morse_table_first = 44;
inline constexpr std::uint8_t morse_table_last = 91;

// Entry i is the code of the character 44 + i. Letters, digits and , - . / :
// = ? are international Morse; ; < > @ carry the signals understood (...-.),
// starting signal (-.-.-), end of message (.-.-.) and end of work (...-.-);
// '[' has no code.
inline constexpr std::array<std::uint8_t, 48> morse_table = {
    0x73, 0x61, 0x55, 0x32,                          // , - . /
    0x3f, 0x2f, 0x27, 0x23, 0x21,                    // 0 1 2 3 4
    0x20, 0x30, 0x38, 0x3c, 0x3e,                    // 5 6 7 8 9
    0x78, 0x22, 0x35, 0x31, 0x2a, 0x4c, 0x45,        // : ; < = > ? @
    0x05, 0x18, 0x1a, 0x0c, 0x02, 0x12, 0x0e, 0x10,  // A B C D E F G H
    0x04, 0x17, 0x0d, 0x14, 0x07, 0x06, 0x0f, 0x16,  // I J K L M N O P
    0x1d, 0x0a, 0x08, 0x03, 0x09, 0x11, 0x0b, 0x19,  // Q R S T U V W X
    0x1b, 0x1c,                                      // Y Z
    0x00,                                            // [
};

// Loop units in one Morse unit of sending, per item of the send-speed menu
// (6 to 45 wpm).
inline constexpr std::array<std::uint8_t, 16> send_speed_table = {
    170, 135, 105, 90, 75, 67, 59, 53, 47, 44, 41, 38, 35, 31, 27, 24};
// The words per minute each item is named for.
inline constexpr std::array<std::uint8_t, 16> send_speed_wpm = {6,  8,  10, 12, 14, 16, 18, 20,
                                                                22, 24, 26, 28, 30, 35, 40, 45};

// Key samples in one Morse unit for a fixed receiving speed, per item of the
// receive-speed menu; 0 (item 1) is automatic speed tracking.
inline constexpr std::array<std::uint8_t, 10> receive_speed_table = {0,  60, 45, 35, 28,
                                                                     22, 18, 16, 14, 12};

// Loop units in one sample (one pixel column) of the telegraph recorder, per
// item of its speed menu.
inline constexpr std::array<std::uint8_t, 6> telegraph_speed_table = {9, 6, 5, 4, 3, 2};
// The labels of the telegraph speed menu's items, the speeds whose dots
// take about 12 to 15 samples.
inline constexpr std::array<const char*, 6> telegraph_speed_labels = {
    " 6-10 wpm", "10-15 wpm", "15-20 wpm", "20-25 wpm", "25-30 wpm", "30-40 wpm"};

// The code of a character; 0 for a character outside ',' to '[' and for '['.
std::uint8_t morse_code_of(std::uint8_t character);

// Searches morse_table from index 0 upward for the first entry equal to
// code and stops at the last index (47, '['): the index found, or 47 when
// nothing before it matched. So 47 means "no character".
std::size_t morse_table_search(std::uint8_t code);

// The character whose code this is; 0 when no character has it.
std::uint8_t morse_character_of(std::uint8_t code);

// The speed value of a 1-based menu item.
std::uint8_t send_speed_value(int item);
std::uint8_t receive_speed_value(int item);
std::uint8_t telegraph_speed_value(int item);

}  // namespace beeplo
