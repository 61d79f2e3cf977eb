// The figures of the sending benchmark: tone edges read back from the trace
// and from the WAV file, held against the ideal schedule of the keyed text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace beeplo::bench {

struct Edge {
  double ms = 0;  // since the machine started
  bool on = false;
};

// The tone_on and tone_off lines of a trace file (a repeated switch to the
// state already in effect is no edge).
std::vector<Edge> trace_edges(const std::string& path);

// The RTS edges of COM1 in a trace file: its modem control writes that
// change bit 1, each at the time it was asked for, or (returned) when the
// device's call had made it.
std::vector<Edge> trace_rts_edges(const std::string& path, bool returned);
// How long COM1's modem control writes took, in microseconds, sorted.
std::vector<double> trace_modem_control_us(const std::string& path);
// The edges of the sidetone in a WAV file written by --audio wav:, each at
// the time of its tone event.
std::vector<Edge> wav_edges(const std::string& path);

// Where each edge of a keyed text falls, in Morse units from the text's
// first element: a dot 1 on and 1 off, a dash 3 on and 1 off, 2 + e more
// after each character, 3 x (2 + e) for a space. Even entries are on edges.
std::vector<std::int64_t> ideal_edge_units(std::string_view text, int extra_space = 0);

struct Figures {
  std::size_t edges = 0;
  // The unit the edges keep (least squares over the whole text).
  double mean_unit_ms = 0;
  // Each edge against the ideal schedule: ideal unit, start where the
  // edges put it best (their median offset).
  double p99_error_ms = 0;
  double max_error_ms = 0;
  // Each element (mark or space between two edges) against its ideal
  // length.
  double p99_element_error_ms = 0;
  double max_element_error_ms = 0;
  // Each edge's error against the ideal schedule (signed, in ms), in order.
  std::vector<double> edge_errors_ms;
};

// The `late us N` lines of a trace file: when, and how late (ms).
struct Late {
  double ms = 0;
  double late_ms = 0;
};
std::vector<Late> trace_lates(const std::string& path);

// The edges whose error exceeds `tolerance_ms` beyond the lateness of every
// wake-up traced from the edge before it to shortly after it (a late
// wake-up is traced just after the edge it delayed, and a mark that began
// late ends as late): edges moved by something else than their own
// wake-up, such as a delay carried over from an earlier one.
struct Shift {
  std::size_t edge = 0;
  double error_ms = 0;
  double lateness_ms = 0;  // the most of the wake-ups around it
};
std::vector<Shift> edges_shifted_beyond_lateness(const std::vector<Edge>& edges,
                                                 const Figures& figures,
                                                 const std::vector<Late>& lates,
                                                 double tolerance_ms);

// Nothing when the edges do not match the text (count or direction).
std::optional<Figures> figures_of(const std::vector<Edge>& edges,
                                  const std::vector<std::int64_t>& units, double ideal_unit_ms,
                                  std::string& problem);

}  // namespace beeplo::bench
