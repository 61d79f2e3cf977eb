/*
 * Brings calls into one form, supplies a run with them and grades what was sent against the real
 * call. CallSource draws only when its position reaches the end of the stored calls: a draw is
 * normalized, stored and then served by position, so after a rewind the stored calls come first.
 */
#include "contest/model/calls.h"

#include <algorithm>

#include "text/text.h"

namespace beeplo::contest {

namespace {

std::string made_up_call(Random& random) {
  std::string call;
  call += static_cast<char>('A' + random.below(26));
  call += static_cast<char>('0' + random.below(10));
  for (int i = 0; i < 3; ++i) call += static_cast<char>('A' + random.below(26));
  return call;
}

}  // namespace

CallDraw calls_from_list(std::vector<std::string> calls) {
  return [calls = std::move(calls)](std::uint64_t draw) -> std::string {
    if (calls.empty()) return {};
    return calls[draw % calls.size()];
  };
}

std::string normalize_call(std::string_view call) {
  call = text::trimmed(call);
  if (call.empty() || call.size() > max_call_length) return {};
  if (call.front() == '/' || call.back() == '/') return {};
  std::string result;
  for (const char c : call) {
    if (text::is_alnum(c)) {
      result += text::upper(c);
    } else if (c == '/') {
      // result cannot be empty here, because a leading '/' was refused above.
      if (result.back() == '/') return {};
      result += c;
    } else {
      return {};
    }
  }
  return result;
}

std::string CallSource::next(Random& random,
                             const std::function<bool(const std::string&)>& in_use) {
  std::string fallback;
  for (int attempt = 0; attempt < 16; ++attempt) {
    // A stored call takes nothing from random. A refused call stays stored and uses up a position,
    // so a replay passes over it in the same order.
    if (position_ == drawn_.size()) {
      const std::uint64_t draw = random.next();
      std::string call = draw_ ? normalize_call(draw_(draw)) : std::string();
      if (call.empty()) call = made_up_call(random);
      drawn_.push_back(std::move(call));
    }
    const std::string& call = drawn_[position_++];
    if (!in_use(call)) return call;
    fallback = call;
  }
  return fallback;
}

CallMatch match_call(std::string_view sent, std::string_view real) {
  if (sent.empty() || real.empty()) return CallMatch::none;
  if (sent == real) return CallMatch::exact;
  // Settled before one_fault is tried, so a partial call is judged by partial_call_fits alone.
  if (text::is_partial_call(sent)) {
    return text::partial_call_fits(sent, real) ? CallMatch::nearly : CallMatch::none;
  }
  if (text::one_fault(sent, real)) return CallMatch::nearly;
  if (sent.size() >= 3 && real.find(sent) != std::string_view::npos) return CallMatch::nearly;
  return CallMatch::none;
}

}  // namespace beeplo::contest
