// Random code groups for the practice text, and the program's
// pseudo-random generator.
//
// random_groups asks for the alphabet (the characters typed at the prompt,
// or letters and figures when nothing is typed) and whether the groups have
// five characters or a random length of 2 to 9; neither question can be
// cancelled. It then fills trainer.text_buffer with lines of groups: a new
// line is begun while fewer than 3900 characters stand in the buffer, so
// the last line is always whole; groups are separated by single blanks,
// and a line ends with CR LF once its groups and blanks reach 78 columns.
// Five-character groups give 50 lines of 13 groups, 3950 characters;
// random lengths end the text at index 3987 at most. Letters and figures
// are drawn alike (36 characters) and letters stored in lower case; a typed
// alphabet is used exactly as typed, a blank in it included. A typed
// alphabet that is a Koch lesson's characters makes the practice that
// lesson (trainer.practice_lesson).
#pragma once

#include <cstdint>
#include <span>

namespace beeplo {

// Seeds the generator (trainer.random_state); its upper 16 bits become 0.
void random_seed(std::uint16_t seed);
// The next number, 0 to 32767.
std::uint16_t random_draw();

// The practice text filled with groups of the alphabet's characters (each
// drawn as often as it stands in it; at most 256), as described above.
void random_groups_fill(std::span<const std::uint8_t> alphabet, bool random_lengths);

// The trainer menu's third item: the two questions, then the practice text
// filled behind the "CREATING RANDOM" box, which stays up for 20 ticks.
void random_groups();

}  // namespace beeplo
