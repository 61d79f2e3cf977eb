// The code trainer's state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "trainer/koch_course.h"
#include "trainer/practice_history.h"

namespace beeplo {

// The practice text: a NUL-terminated byte string in a fixed array. No
// filler writes at or past `text_buffer_fill_end`, so the array always ends
// in zeros: the send practice's page jumps, which may move past the text's
// own end, still stop inside it.
inline constexpr std::size_t text_buffer_size = 4002;
inline constexpr std::size_t text_buffer_fill_end = 3988;
inline constexpr std::size_t practice_sent_most = 8000;

struct TrainerState {
  // The pseudo-random generator (random_seed, random_draw).
  std::uint32_t random_state = 0;
  // The extra-space menu's item (1 to 10: 0 to 9 extra units); not stored.
  std::uint16_t extra_space_item = 1;
  // The disk menu's item (1 to 4), where its bar starts; not stored.
  std::uint16_t disk_item = 1;
  // The practice text, empty at start; filled by the random groups, the
  // text entry and loading a file, sent and changed in place by the send
  // practice, saved to a file.
  std::array<std::uint8_t, text_buffer_size> text_buffer{};
  // What the last send practice keyed, in order through its jumps (letters
  // in upper case, a blank for each word gap and each jump), for the copy
  // check; its newest practice_sent_most characters.
  std::string practice_sent;
  bool practice_sent_cut = false;  // older characters were let go
  // The pad held nothing when the end line showed (its key is no copy).
  bool practice_pad_blank_at_end = false;
  // The Koch lesson the practice text is made of (1 to 40), 0 for none: set
  // by the random groups of a lesson's characters, cleared by the text
  // entry and by loading a file.
  std::uint16_t practice_lesson = 0;
  // The Koch course as kept in TRAINERS.INI's [course], read at its first
  // use in a run.
  KochCourse course;
  bool course_loaded = false;
  // The checked practices, oldest first, as read from PRACTICE.LOG at their
  // first use in a run and added to since; the lines skipped as damaged;
  // whether the file was there but could not be read (and is not written
  // over), and whether its last write failed.
  std::vector<PracticeRecord> history;
  bool history_loaded = false;
  int history_skipped = 0;
  bool history_unread = false;
  bool history_save_failed = false;

  void reset() { *this = TrainerState(); }
};

extern TrainerState trainer;

}  // namespace beeplo
