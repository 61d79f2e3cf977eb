// The contest trainer's screens share these: the full-screen frame, plain
// text put into cells (calls, countries and logs are shown as they are, no
// markup read in them), message and question boxes, dates and clocks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "screen/screen.h"

namespace beeplo {

// The full-screen window with separators in window rows 3 and 22 and the
// title highlighted and centred in row 3, as the menus draw it.
void full_frame(std::string_view title);

// The column from which a text of `length` cells is centred on the screen.
int centred_column(std::size_t length);

// Text at a 1-based (row, column), exactly `width` cells: cut or filled
// with blanks. Each byte is a cell; '^' and '~' are shown as they are.
void text_put(int row, int column, int width, std::string_view text,
              std::uint8_t attribute = attribute_normal);
// The same, `text` right-aligned in the width.
void text_put_right(int row, int column, int width, std::string_view text,
                    std::uint8_t attribute = attribute_normal);

// A message in a window over the screen, highlighted, with "< KEY >" under
// it; waits for any key and restores the screen.
void message_box(std::initializer_list<std::string_view> lines);
// A question in a window: true for y or Y, false for n or N; every other
// key is ignored.
bool question_box(std::string_view question);

// Asks for the operator's call in a window, as `question` says, until
// `normalize` takes what was typed (it gives the call as kept, or nothing
// for a text that is no call: a beep and a word why) or an empty line is
// typed. The call typed, or nothing.
std::optional<std::string> call_ask(std::string_view question,
                                    std::optional<std::string> (*normalize)(std::string_view));
// The same for any short text: `prompt` before the field of `length`
// characters, `refused` said under it when `normalize` gives nothing.
std::optional<std::string> text_ask(std::string_view question, const char* prompt, int length,
                                    std::optional<std::string> (*normalize)(std::string_view),
                                    std::string_view refused);

// Tells the operator, as a trainer's screen opens, that there is no sound
// device: the trainer then runs silently.
void sound_check();

// A date in calendar seconds as YYYY-MM-DD, in the local time zone.
std::string local_date_text(std::int64_t calendar_seconds);
// A time span as MM:SS (at least 0).
std::string clock_text(platform::Nanoseconds span);

}  // namespace beeplo
