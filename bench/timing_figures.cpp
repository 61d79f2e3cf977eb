/*
 * Turns a recorded run into lists of on and off edges in milliseconds and scores them against the
 * keyed text. Edges come from trace lines or from the tone detected in a WAV file, while
 * ideal_edge_units lays the same text out in whole Morse units. figures_of pairs the two lists by
 * index, so it accepts them only when count and direction agree. Its signed errors then go with
 * the traced late wake-ups to edges_shifted_beyond_lateness, which picks out the edges that
 * lateness does not explain. A trace that cannot be opened yields an empty list.
 */
#include "timing_figures.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "morse/tables.h"
#include "platform/linux/sidetone.h"
#include "testkit/sound.h"
#include "testkit/tone_edges.h"

namespace beeplo::bench {

std::vector<Edge> trace_edges(const std::string& path) {
  std::ifstream in(path);
  std::vector<Edge> edges;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    long long microseconds = 0;
    std::string event;
    if (!(words >> microseconds >> event)) continue;
    if (event != "tone_on" && event != "tone_off") continue;
    const bool on = event == "tone_on";
    // The list starts with an on edge and alternates from there, as figures_of demands. An off
    // before the first on is dropped, and so is a repeat: off, on, on, off leaves on, off.
    if (!edges.empty() ? edges.back().on == on : !on) continue;
    edges.push_back({static_cast<double>(microseconds) / 1000.0, on});
  }
  return edges;
}

namespace {

struct ModemControlWrite {
  double ms = 0;
  unsigned value = 0;
  double took_us = 0;
};

std::vector<ModemControlWrite> com1_modem_control(const std::string& path) {
  std::ifstream in(path);
  std::vector<ModemControlWrite> writes;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    long long microseconds = 0;
    std::string event;
    std::string port;
    unsigned value = 0;
    std::string took;
    long long took_ns = 0;
    if (!(words >> microseconds >> event >> port >> value)) continue;
    if (event != "modem_control" || port != "com1") continue;
    // The duration is optional: a write without it is kept with 0, so it can still make an edge
    // and counts as a zero cost.
    if (!(words >> took >> took_ns) || took != "took_ns") took_ns = 0;
    writes.push_back(
        {static_cast<double>(microseconds) / 1000.0, value, static_cast<double>(took_ns) / 1000.0});
  }
  return writes;
}

}  // namespace

std::vector<Edge> trace_rts_edges(const std::string& path, bool returned) {
  constexpr unsigned rts = 2;
  std::vector<Edge> edges;
  bool on = false;
  for (const ModemControlWrite& w : com1_modem_control(path)) {
    const bool now_on = (w.value & rts) != 0;
    // Writes that alter only other bits are passed over: the values 1, 3, 2, 0 give an on edge at
    // 3 and an off edge at 0.
    if (now_on == on) continue;
    on = now_on;
    edges.push_back({w.ms + (returned ? w.took_us / 1000.0 : 0.0), on});
  }
  return edges;
}

std::vector<double> trace_modem_control_us(const std::string& path) {
  std::vector<double> costs;
  for (const ModemControlWrite& w : com1_modem_control(path)) costs.push_back(w.took_us);
  std::sort(costs.begin(), costs.end());
  return costs;
}

std::vector<Edge> wav_edges(const std::string& path) {
  std::vector<Edge> edges;
  const auto sound = testkit::sound_file_read(path);
  // A file that cannot be read or is not mono gives no edges, which figures_of then reports as a
  // mismatch.
  if (!sound || sound->channels != 1) return edges;
  const double rate = sound->sample_rate;
  const double frequency = platform::tone_frequency_hz(platform::sidetone_initial_divisor);
  // An edge starts at its event's sample; its ramp passes half level this
  // much later.
  const double half_ramp =
      static_cast<double>(std::lround(rate * platform::sidetone_edge_seconds)) / 2.0 - 1.0;
  for (const auto& e :
       testkit::tone_edges(sound->samples, rate, frequency, platform::sidetone_amplitude)) {
    edges.push_back({(e.sample - half_ramp) * 1000.0 / rate, e.rising});
  }
  return edges;
}

std::vector<std::int64_t> ideal_edge_units(std::string_view text, int extra_space) {
  std::vector<std::int64_t> units;
  std::int64_t at = 0;
  bool started = false;
  for (const char c : text) {
    if (c == ' ' || c == '\n' || c == '\r') {
      // Blanks before the first element add nothing, so the first edge is at unit 0. A space adds
      // to the gap that the character before it already left: "E E" with no extra space gives 0,
      // 1, 10, 11.
      if (started) at += 3 * (2 + extra_space);
      continue;
    }
    const std::uint8_t code = morse_code_of(static_cast<std::uint8_t>(c));
    // The highest set bit only marks where the code begins; below it, from high to low, a 1 is a
    // dash and a 0 a dot. Binary 101 is dot dash, with edges at 0, 1, 2 and 5.
    int bit = 7;
    while (bit >= 0 && (code & (1 << bit)) == 0) --bit;
    for (--bit; bit >= 0; --bit) {
      const int length = (code & (1 << bit)) != 0 ? 3 : 1;
      started = true;
      units.push_back(at);
      units.push_back(at + length);
      at += length + 1;
    }
    if (started) at += 2 + extra_space;
  }
  return units;
}

std::optional<Figures> figures_of(const std::vector<Edge>& edges,
                                  const std::vector<std::int64_t>& units, double ideal_unit_ms,
                                  std::string& problem) {
  if (edges.size() != units.size() || edges.size() < 2) {
    problem =
        std::to_string(edges.size()) + " edges where the text has " + std::to_string(units.size());
    return std::nullopt;
  }
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (edges[i].on != (i % 2 == 0)) {
      problem = "edge " + std::to_string(i) + " goes the wrong way";
      return std::nullopt;
    }
  }
  Figures figures;
  figures.edges = edges.size();
  // Least-squares slope of edge time over unit count.
  const auto n = static_cast<double>(edges.size());
  double mean_u = 0;
  double mean_t = 0;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    mean_u += static_cast<double>(units[i]) / n;
    mean_t += edges[i].ms / n;
  }
  double covariance = 0;
  double variance = 0;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const double du = static_cast<double>(units[i]) - mean_u;
    covariance += du * (edges[i].ms - mean_t);
    variance += du * du;
  }
  figures.mean_unit_ms = covariance / variance;
  std::vector<double> offsets;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    offsets.push_back(edges[i].ms - static_cast<double>(units[i]) * ideal_unit_ms);
  }
  std::vector<double> sorted = offsets;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                   sorted.end());
  // The median keeps one late edge from moving the whole schedule: offsets 100, 100, 103, 100 give
  // a start of 100 and errors 0, 0, 3, 0. It comes from a copy because nth_element reorders its
  // input and edge_errors_ms must stay in edge order.
  const double start = sorted[sorted.size() / 2];
  std::vector<double> errors;
  for (const double o : offsets) {
    figures.edge_errors_ms.push_back(o - start);
    errors.push_back(std::abs(o - start));
  }
  std::vector<double> elements;
  for (std::size_t i = 1; i < edges.size(); ++i) {
    // A delay shared by both edges cancels out here: if every edge from one on is 3 ms late, only
    // the element ending at that edge is off.
    const double ideal = static_cast<double>(units[i] - units[i - 1]) * ideal_unit_ms;
    elements.push_back(std::abs(edges[i].ms - edges[i - 1].ms - ideal));
  }
  const auto p99_of = [](std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    // Nearest rank: of 150 values the 149th, of 10 the last. The sort works on the caller's
    // vector, so back() is the maximum only after this call.
    return values[static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(values.size()))) -
                  1];
  };
  figures.p99_error_ms = p99_of(errors);
  figures.max_error_ms = errors.back();
  figures.p99_element_error_ms = p99_of(elements);
  figures.max_element_error_ms = elements.back();
  return figures;
}

std::vector<Late> trace_lates(const std::string& path) {
  std::ifstream in(path);
  std::vector<Late> lates;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    long long microseconds = 0;
    std::string event;
    std::string unit;
    long long late_us = 0;
    if (!(words >> microseconds >> event >> unit >> late_us) || event != "late" || unit != "us") {
      continue;
    }
    lates.push_back(
        {static_cast<double>(microseconds) / 1000.0, static_cast<double>(late_us) / 1000.0});
  }
  return lates;
}

std::vector<Shift> edges_shifted_beyond_lateness(const std::vector<Edge>& edges,
                                                 const Figures& figures,
                                                 const std::vector<Late>& lates,
                                                 double tolerance_ms) {
  constexpr double traced_after_ms = 1.0;  // the late line follows its edge's switch
  std::vector<Shift> shifted;
  for (std::size_t i = 0; i < edges.size() && i < figures.edge_errors_ms.size(); ++i) {
    const double error = std::abs(figures.edge_errors_ms[i]);
    if (error <= tolerance_ms) continue;
    // The first edge has no predecessor, so its window is 1 ms either side.
    const double from = i > 0 ? edges[i - 1].ms - traced_after_ms : edges[i].ms - traced_after_ms;
    double lateness = 0;
    for (const Late& l : lates) {
      if (l.ms >= from && l.ms <= edges[i].ms + traced_after_ms) {
        lateness = std::max(lateness, l.late_ms);
      }
    }
    // The tolerance counts on top of the worst wake-up in the window: with 1 ms allowed and 3 ms
    // of lateness, an error of 5 ms is reported and one of 4 ms is not.
    if (error > lateness + tolerance_ms)
      shifted.push_back({i, figures.edge_errors_ms[i], lateness});
  }
  return shifted;
}

}  // namespace beeplo::bench
