// How well the receiver decodes Morse keyed as people key it, on the
// simulated machine (loop_speed 380: a key sample is 2.42 ms).
//
// Key timelines of a real text, keyed by the PARIS rules at 8 to 40 wpm
// with seeded normal jitter on every element and gap (0 to 20 % of each
// length), with a slow drift of speed, and with a sudden step of speed
// (x1.5, x2, x3) half-way through, go to the key line of COM1; the receiver
// runs as the receive practice runs it (receive_run with 200 and echo,
// again and again), in automatic mode from a fresh start (receive_unit 17)
// and in fixed mode at the receive speed menu's item nearest the speed.
// What it shows in its pane is held against the text.
//
//   decoding_bench [--seeds N]   (default 10 seeds per case)
//
// Prints the character error rate (the edit distance between decoded and
// keyed text, word gaps counting as characters, over the text's length),
// overall and after the first word, by speed and jitter; the same under
// drift; and after a speed step, the characters keyed from the step until
// the decoding is right again (the first of 10 correct characters in a
// row), as the median and the worst over the seeds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "machine/loop_timing.h"
#include "morse/receiver.h"
#include "morse/tables.h"
#include "platform/sim/sim_machine.h"
#include "screen/output_pane.h"
#include "screen/screen.h"
#include "screen/toolkit_state.h"
#include "settings/settings.h"
#include "shell/program_state.h"
#include "testkit/key_timeline.h"

namespace {

using beeplo::platform::Nanoseconds;

constexpr const char* bench_text =
    "CQ CQ DE DL1ABC DL1ABC PSE K "
    "GM OM TNX FER CALL UR RST 579 NAME IS PETER QTH NR MUNICH HW CPY "
    "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 1234567890 73";
constexpr int right_again_run = 10;

struct Mode {
  bool automatic = true;
  std::uint8_t fixed_unit = 0;
};

double unit_samples(double wpm) {
  return 1200.0 / wpm /
         (beeplo::settings_default_values.loop_speed *
          beeplo::loop_step_ns(beeplo::LoopStep::key_sample) / 1e6);
}

// The fixed receive speed nearest a speed: the table value closest to its
// unit in key samples.
std::uint8_t fixed_unit_for(double wpm) {
  std::uint8_t best = 0;
  for (const std::uint8_t value : beeplo::receive_speed_table) {
    if (value == 0) continue;
    if (best == 0 || std::abs(value - unit_samples(wpm)) < std::abs(best - unit_samples(wpm))) {
      best = value;
    }
  }
  return best;
}

// The receiver's pane, read back: rows joined, a row that broke at a blank
// followed by a blank, the cursor mark left out. Nothing when the pane ran
// full and scrolled.
std::optional<std::string> pane_text(const beeplo::platform::SimMachine& m) {
  if (beeplo::toolkit.output_pane.row >= beeplo::toolkit.output_pane.last_row) return std::nullopt;
  std::string text;
  for (int row = 0; row <= beeplo::toolkit.output_pane.row; ++row) {
    std::string line = m.row_text(row);
    for (char& c : line) {
      if (static_cast<unsigned char>(c) == beeplo::pane_cursor_mark) c = ' ';
    }
    const bool full = line.back() != ' ';
    const std::size_t end = line.find_last_not_of(' ');
    line = end == std::string::npos ? "" : line.substr(0, end + 1);
    text += line;
    if (!full && !line.empty()) text += ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string lower(const std::string& text) {
  std::string out;
  for (const char c : text) out += static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
  return out;
}

// Decodes one keying; the text shown.
std::optional<std::string> decode(const beeplo::testkit::KeyTimeline& timeline, const Mode& mode) {
  using namespace beeplo;
  program_state_reset();
  platform::SimMachine m;
  settings = settings_default_values;
  if (!mode.automatic) {
    settings.receive_fixed_unit = mode.fixed_unit;
    settings.receive_unit = mode.fixed_unit;
  }
  pane_open(0, 0, 79, 24, attribute_normal, 1, 1);
  for (const testkit::KeyEdge& e : timeline.edges)
    m.cts_at(platform::ComPort::com1, e.time, e.down);
  const Nanoseconds until = timeline.end() + 3'000'000'000;
  while (m.now() < until) receive_run(200, 1);
  return pane_text(m);
}

// For each character of the text meant: whether the decoding got it right,
// from an alignment of least edits (a character inserted in front of one
// counts against it).
std::vector<bool> right_characters(const std::string& meant, const std::string& decoded) {
  const std::size_t n = meant.size();
  const std::size_t k = decoded.size();
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(k + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= k; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= k; ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                          d[i - 1][j - 1] + (meant[i - 1] == decoded[j - 1] ? 0 : 1)});
    }
  }
  std::vector<bool> right(n, true);
  std::size_t i = n;
  std::size_t j = k;
  while (i > 0 || j > 0) {
    if (i > 0 && j > 0 && d[i][j] == d[i - 1][j - 1] + (meant[i - 1] == decoded[j - 1] ? 0 : 1)) {
      if (meant[i - 1] != decoded[j - 1]) right[i - 1] = false;
      --i;
      --j;
    } else if (i > 0 && d[i][j] == d[i - 1][j] + 1) {
      right[--i] = false;
    } else {
      --j;
      if (i < n) right[i] = false;
    }
  }
  return right;
}

std::size_t errors_of(const std::string& meant, const std::string& decoded) {
  const std::size_t n = meant.size();
  const std::size_t k = decoded.size();
  std::vector<std::size_t> previous(k + 1);
  std::vector<std::size_t> current(k + 1);
  for (std::size_t j = 0; j <= k; ++j) previous[j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= k; ++j) {
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                             previous[j - 1] + (meant[i - 1] == decoded[j - 1] ? 0 : 1)});
    }
    std::swap(previous, current);
  }
  return previous[k];
}

struct Rates {
  double overall = 0;
  double after_first_word = 0;
  int overflows = 0;
};

beeplo::testkit::Keying keying_of(double wpm, double jitter, std::uint64_t seed) {
  beeplo::testkit::Keying keying;
  keying.wpm = wpm;
  keying.start = 500'000'000;
  keying.element_jitter = jitter;
  keying.gap_jitter = jitter;
  keying.seed = seed;
  return keying;
}

// The character error rates over the seeds (errors over all seeds / the
// characters of all seeds).
Rates rates(const beeplo::testkit::Keying& base, const Mode& mode, int seeds) {
  const std::string meant = lower(bench_text);
  const std::size_t first_word = meant.find(' ') + 1;
  const std::string meant_after = meant.substr(first_word);
  double errors = 0;
  double errors_after = 0;
  Rates r;
  for (int seed = 1; seed <= seeds; ++seed) {
    beeplo::testkit::Keying keying = base;
    keying.seed = static_cast<std::uint64_t>(seed);
    const auto decoded = decode(beeplo::testkit::key_text(bench_text, keying), mode);
    if (!decoded) {
      ++r.overflows;
      errors += static_cast<double>(meant.size());
      errors_after += static_cast<double>(meant_after.size());
      continue;
    }
    errors += static_cast<double>(errors_of(meant, *decoded));
    const std::vector<bool> right = right_characters(meant, *decoded);
    errors_after += static_cast<double>(
        std::count(right.begin() + static_cast<std::ptrdiff_t>(first_word), right.end(), false));
  }
  r.overall = 100 * errors / (seeds * static_cast<double>(meant.size()));
  r.after_first_word = 100 * errors_after / (seeds * static_cast<double>(meant_after.size()));
  return r;
}

void rates_table(const char* title, const std::vector<double>& speeds,
                 const std::vector<double>& jitters, double drift, int seeds) {
  std::printf("%s\n", title);
  std::printf("  character error rate %%, overall / after the first word, %d seeds a case\n",
              seeds);
  std::printf("  %-5s %-5s %-6s", "wpm", "unit", "mode");
  for (const double j : jitters) std::printf(" | jitter %2.0f %%  ", 100 * j);
  std::printf("\n");
  for (const double wpm : speeds) {
    for (const bool automatic : {true, false}) {
      const Mode mode{automatic, fixed_unit_for(wpm)};
      char label[16];
      std::snprintf(label, sizeof label, "%s", automatic ? "auto" : "fixed");
      if (!automatic) std::snprintf(label, sizeof label, "f %u", mode.fixed_unit);
      std::printf("  %-5.0f %-5.1f %-6s", wpm, unit_samples(wpm), label);
      for (const double jitter : jitters) {
        beeplo::testkit::Keying keying = keying_of(wpm, jitter, 1);
        keying.drift = drift;
        const Rates r = rates(keying, mode, seeds);
        std::printf(" | %5.1f / %5.1f%s", r.overall, r.after_first_word, r.overflows ? "!" : " ");
      }
      std::printf("\n");
    }
  }
  std::printf("\n");
}

// Characters keyed from the step until the decoding is right again; -1
// when it never is.
int characters_to_recover(const std::string& meant, const std::string& decoded,
                          std::size_t step_position) {
  const std::vector<bool> right = right_characters(meant, decoded);
  for (std::size_t p = step_position; p + right_again_run <= right.size(); ++p) {
    if (std::all_of(right.begin() + static_cast<std::ptrdiff_t>(p),
                    right.begin() + static_cast<std::ptrdiff_t>(p + right_again_run),
                    [](bool b) { return b; })) {
      return static_cast<int>(p - step_position);
    }
  }
  return -1;
}

void steps_table(const std::vector<double>& speeds, const std::vector<double>& factors,
                 double jitter, int seeds) {
  const std::string meant = lower(bench_text);
  // The step: at the first character of the word "NAME" (characters counted
  // without blanks).
  const std::size_t step_position = meant.find("name");
  std::size_t step_character = 0;
  for (std::size_t i = 0; i < step_position; ++i) {
    if (meant[i] != ' ') ++step_character;
  }
  std::printf(
      "Speed steps at \"NAME\" (character %zu), jitter %.0f %%: characters from the step\n"
      "  until the decoding is right again (%d right in a row), median / worst of %d "
      "seeds;\n  '-' never right again; CER %% after the step in brackets\n",
      step_character, 100 * jitter, right_again_run, seeds);
  std::printf("  %-5s %-6s", "wpm", "mode");
  for (const double f : factors) std::printf(" | x%-3.1f %-18s", f, "");
  std::printf("\n");
  for (const double wpm : speeds) {
    for (const bool automatic : {true, false}) {
      const Mode mode{automatic, fixed_unit_for(wpm)};
      std::printf("  %-5.0f %-6s", wpm, automatic ? "auto" : "fixed");
      for (const double factor : factors) {
        std::vector<int> counts;
        double errors_after = 0;
        for (int seed = 1; seed <= seeds; ++seed) {
          beeplo::testkit::Keying keying = keying_of(wpm, jitter, static_cast<std::uint64_t>(seed));
          keying.steps = {{step_character, factor}};
          const auto decoded = decode(beeplo::testkit::key_text(bench_text, keying), mode);
          if (!decoded) {
            counts.push_back(-1);
            errors_after += static_cast<double>(meant.size() - step_position);
            continue;
          }
          counts.push_back(characters_to_recover(meant, *decoded, step_position));
          const std::vector<bool> right = right_characters(meant, *decoded);
          errors_after += static_cast<double>(std::count(
              right.begin() + static_cast<std::ptrdiff_t>(step_position), right.end(), false));
        }
        // Never right again sorts last.
        std::sort(counts.begin(), counts.end(),
                  [](int a, int b) { return (a < 0 ? 1 << 30 : a) < (b < 0 ? 1 << 30 : b); });
        const auto shown = [](int c) { return c < 0 ? std::string("-") : std::to_string(c); };
        const double cer =
            100 * errors_after / (seeds * static_cast<double>(meant.size() - step_position));
        char cell[40];
        std::snprintf(cell, sizeof cell, "%3s / %-3s (%5.1f %%)",
                      shown(counts[counts.size() / 2]).c_str(), shown(counts.back()).c_str(), cer);
        std::printf(" | %-23s", cell);
      }
      std::printf("\n");
    }
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  int seeds = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--seeds") seeds = std::max(1, std::atoi(argv[i + 1]));
  }
  std::printf("text (%zu characters): \"%s\"\n\n", std::string(bench_text).size(), bench_text);
  const std::vector<double> speeds = {8, 10, 12, 15, 20, 25, 30, 35, 40};
  rates_table("Jitter on elements and gaps", speeds, {0, 0.05, 0.10, 0.15, 0.20}, 0, seeds);
  rates_table("Drift: the last character keyed 1.3 times as fast as the first", {10, 15, 20, 30},
              {0, 0.10}, 0.3, seeds);
  rates_table("Drift: the last character keyed 0.7 times as fast as the first", {10, 15, 20, 30},
              {0, 0.10}, -0.3, seeds);
  steps_table({10, 13, 20}, {1.5, 2, 3}, 0.05, seeds);
  std::printf(
      "(unit: the speed's dot in key samples; fixed mode at the receive speed menu's\n"
      " value nearest it, shown as f N; '!' marks a case whose pane ran full)\n");
  return 0;
}
