// Callsigns as the trainer takes them: drawn through a callable, compared
// as a station hears them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "random/random.h"
#include "text/text.h"

namespace beeplo::contest {

// Draws a callsign. `draw` is a uniformly random 64-bit value from the run's
// generator; the callable maps it onto its list (or makes a call from it).
// The trainer keeps every call it drew, so a callable with a state of its
// own (a scripted sequence) replays as exactly as one that only maps
// `draw`.
using CallDraw = std::function<std::string(std::uint64_t draw)>;

// A CallDraw over a fixed list: call draw mod the list's size. An empty list
// gives empty calls, which the trainer replaces (see CallSource).
CallDraw calls_from_list(std::vector<std::string> calls);

// The call in the trainer's form: upper case, without the blanks around it;
// empty when it is empty, longer than max_call_length, or holds anything but
// letters, digits and '/' (or a '/' at either end or two in a row).
inline constexpr std::size_t max_call_length = 15;
std::string normalize_call(std::string_view call);

// The calls a run draws, in order, kept so that a run that goes back to an
// earlier state draws the same calls again.
class CallSource {
 public:
  explicit CallSource(CallDraw draw) : draw_(std::move(draw)) {}

  // The next call: drawn until the callable gives a valid call that
  // `in_use` does not refuse, at most 16 times; then a valid call of the
  // last draws even if in use, and when none was valid a call made up
  // from `random` (letter, digit, three letters).
  std::string next(Random& random, const std::function<bool(const std::string&)>& in_use);

  // How many calls were taken: the position to go back to.
  std::size_t position() const { return position_; }
  void rewind(std::size_t position) { position_ = position; }

 private:
  CallDraw draw_;
  std::vector<std::string> drawn_;
  std::size_t position_ = 0;
};

// The trainers' rules for a word with faults and a call copied in part
// (text/text.h).
using text::edit_distance;
using text::is_partial_call;

// How a call sent by the operator sounds to the station whose call is
// `real`.
enum class CallMatch {
  none,    // another station's call
  nearly,  // one character off, a partial call with '?', or a part of it
  exact,
};

// `sent` is compared as sent: a partial call as text::partial_call_fits
// has it, and a part without '?' (a fragment such as "ABC" of "K1ABC", or
// "K1ABC" of "K1ABC/P") needs at least three characters.
CallMatch match_call(std::string_view sent, std::string_view real);

}  // namespace beeplo::contest
