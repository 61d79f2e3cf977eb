#include "contest/model/calls.h"

#include <algorithm>

#include "contest/model/text.h"

namespace beeplo::contest {

namespace {

bool is_wildcard(char c) { return c == '?' || c == '#'; }

// Glob match: a wildcard stands for any run of characters, none included.
bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && is_wildcard(pattern[p])) {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && is_wildcard(pattern[p])) ++p;
  return p == pattern.size();
}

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
  call = trimmed(call);
  if (call.empty() || call.size() > max_call_length) return {};
  if (call.front() == '/' || call.back() == '/') return {};
  std::string result;
  for (const char c : call) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      result += upper_case(c);
    } else if (c == '/') {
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

int edit_distance(std::string_view a, std::string_view b, char any) {
  std::vector<int> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int above = row[j];
      const bool same = a[i - 1] == b[j - 1] || (any != '\0' && a[i - 1] == any);
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

bool is_partial_call(std::string_view call) {
  return std::any_of(call.begin(), call.end(), is_wildcard);
}

CallMatch match_call(std::string_view sent, std::string_view real) {
  if (sent.empty() || real.empty()) return CallMatch::none;
  if (sent == real) return CallMatch::exact;
  if (is_partial_call(sent)) {
    const auto known =
        std::count_if(sent.begin(), sent.end(), [](char c) { return !is_wildcard(c); });
    return known >= 2 && glob_match(sent, real) ? CallMatch::nearly : CallMatch::none;
  }
  if (edit_distance(sent, real) == 1) return CallMatch::nearly;
  if (sent.size() >= 3 && real.find(sent) != std::string_view::npos) return CallMatch::nearly;
  return CallMatch::none;
}

}  // namespace beeplo::contest
