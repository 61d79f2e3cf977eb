/*
 * Turns the marks and gaps of keyed overs into speed, ratio, weight and spread figures, then into
 * text of limited width. sending_report sorts each measured length into one of five running
 * statistics by the classes the reading gave it, and only after all overs derives the unit, on
 * which the speed, the weight and the gap figures rest. sending_report_lines works from the
 * finished report alone. A report with no elements stays at its defaults and gives no lines.
 */
#include "morse/sending_report.h"

#include <cmath>
#include <cstdio>

#include "text/text.h"

namespace beeplo {

namespace {

// A word gap shorter than this (between a character's 3 units and a
// word's 7) runs the words together.
constexpr double run_together_units = 5;

// Keeps sums instead of the lengths themselves, so mean and deviation are available at any point
// without a second pass.
struct Lengths {
  double sum = 0;
  double squares = 0;
  int count = 0;
  void add(double x) {
    sum += x;
    squares += x * x;
    ++count;
  }
  double mean() const { return count == 0 ? 0 : sum / count; }
  double sd() const {
    if (count < 2) return 0;
    const double m = mean();
    // Sample deviation, hence count - 1. Rounding can bring the difference slightly below zero
    // when all lengths are equal; the max keeps sqrt from returning NaN.
    return std::sqrt(std::max(0.0, (squares - count * m * m) / (count - 1)));
  }
  // Per cent of the mean; 0 within the measurement's resolution.
  double spread(double resolution) const {
    // Lengths 60, 60 and 66 have mean 62 and deviation 3.46: at a resolution of 5 the limit is 3
    // and the spread is 5.6 per cent, at 6 the limit is 3.6 and it is 0.
    if (count < 2 || mean() <= 0 || sd() <= 0.6 * resolution) return 0;
    return 100 * sd() / mean();
  }
};

// Patterns may use fewer than three values, as printf ignores surplus arguments. Text past 95
// characters is cut off.
std::string format(const char* pattern, double a, double b = 0, double c = 0) {
  char line[96];
  std::snprintf(line, sizeof line, pattern, a, b, c);
  return line;
}

}  // namespace

SendingReport sending_report(const std::vector<ReadOver>& overs, double resolution_ms) {
  SendingReport report;
  Lengths dots, dashes, inside, between, words;
  for (const ReadOver& over : overs) {
    const OverReading& r = over.reading;
    std::size_t i = 0;
    for (const KeyMark& mark : over.marks) {
      if (mark.down <= 0) continue;  // read_over passes over these too
      // i counts only the marks not skipped, which keeps it in step with the reading's dash and
      // gap_class; marks past the end of dash are left out.
      if (i >= r.dash.size()) break;
      (r.dash[i] ? dashes : dots).add(mark.down);
      // A mark without a gap class gets '-', which matches no class, so its gap enters no
      // statistic.
      const char gap = i < r.gap_class.size() ? r.gap_class[i] : '-';
      if (gap == 'e') inside.add(mark.up);
      if (gap == 'c') between.add(mark.up);
      if (gap == 'w') words.add(mark.up);
      ++i;
      ++report.elements;
    }
    for (std::size_t w = 1; w < r.words.size(); ++w) {
      if (r.words[w].gap_units >= run_together_units) continue;
      report.run_together.push_back(
          {text::upper(r.words[w - 1].text + r.words[w].text), r.words[w].gap_units});
    }
  }
  // Past this point there is at least one dot or dash, so the last branch below always has dashes
  // to divide.
  if (report.elements == 0) return report;
  // The unit: a dot and a gap inside a character, whose mean leaves the
  // weight out; without dots, the dashes at the ratio of three.
  double unit = 0;
  if (dots.count > 0 && inside.count > 0) {
    // Dots of 70 ms with gaps of 50 ms give a unit of 60 ms, and further down a weight of 50 + 50
    // x 20 / 120 = 58.3.
    unit = (dots.mean() + inside.mean()) / 2;
  } else if (inside.count > 0) {
    unit = inside.mean();
  } else if (dots.count > 0) {
    unit = dots.mean();
  } else {
    unit = dashes.mean() / 3;
  }
  report.unit_ms = unit;
  report.wpm = text::wpm_of_unit_ns(unit * 1e6);
  if (dots.count > 0 && dashes.count > 0) report.dash_dot = dashes.mean() / dots.mean();
  if (dots.count > 0 && inside.count > 0) {
    report.weight = 50 + 50 * (dots.mean() - inside.mean()) / (2 * unit);
  }
  report.dot_spread = dots.spread(resolution_ms);
  report.dash_spread = dashes.spread(resolution_ms);
  report.element_gap_spread = inside.spread(resolution_ms);
  report.character_gap_spread = between.spread(resolution_ms);
  report.word_gap_spread = words.spread(resolution_ms);
  // An empty class has mean 0, so its gap figure becomes 0, which the lines below take as no such
  // gaps.
  report.character_gap_units = between.mean() / unit;
  report.word_gap_units = words.mean() / unit;
  return report;
}

std::vector<std::string> sending_report_lines(const SendingReport& report, std::size_t width) {
  std::vector<std::string> lines;
  if (report.elements == 0) return lines;
  lines.push_back(format("%.1f wpm, dash:dot %.2f (3 is even), weight %.0f", report.wpm,
                         report.dash_dot, report.weight));
  const double spreads[] = {report.dot_spread, report.dash_spread, report.element_gap_spread,
                            report.character_gap_spread, report.word_gap_spread};
  bool any = false;
  for (double s : spreads) any = any || s > 0;
  if (!any) {
    lines.push_back("Spread: none, every element and gap as long as its kind");
  } else {
    lines.push_back(format("Spread: dots %.0f %%, dashes %.0f %%, gaps in characters %.0f %%,",
                           report.dot_spread, report.dash_spread, report.element_gap_spread) +
                    format(" between them %.0f %%, between words %.0f %%",
                           report.character_gap_spread, report.word_gap_spread));
  }
  std::string gaps = "Gaps: ";
  if (report.character_gap_units > 0) {
    gaps += format("between characters %.1f units (3)", report.character_gap_units);
  }
  if (report.word_gap_units > 0) {
    // 6 is the length of "Gaps: ", so a longer text means that a part has already been added.
    if (gaps.size() > 6) gaps += ", ";
    gaps += format("between words %.1f units (7)", report.word_gap_units);
  }
  if (gaps.size() > 6) lines.push_back(gaps);
  // The words run together, as many as two lines hold.
  std::string line = "Run together:";
  std::size_t named = 0;
  int rows = 1;
  for (const RunTogether& r : report.run_together) {
    const std::string item = " " + r.words + format(": word gap %.1f units", r.gap_units) + ";";
    const std::size_t rest = report.run_together.size() - named;
    // The room is reserved only while further items follow this one.
    const std::size_t more = rest > 1 ? 14 : 0;  // room for " and 99 more"
    if (line.size() + item.size() + more > width) {
      // Leaves named at the number of items listed, from which the "more" count is taken.
      if (rows == 2) break;
      lines.push_back(line);
      line = " ";
      ++rows;
    }
    line += item;
    ++named;
  }
  if (!report.run_together.empty()) {
    // Drops the last item's ';'. An item is always added after a line break, even one wider than
    // the line, so the text ends in an item here.
    line.pop_back();
    if (named < report.run_together.size()) {
      line += " and " + std::to_string(report.run_together.size() - named) + " more";
    }
    lines.push_back(line);
  }
  // Every line within the width (the spread's is the longest).
  std::vector<std::string> fitted;
  for (const std::string& l : lines) {
    if (l.size() <= width) {
      fitted.push_back(l);
      continue;
    }
    // A space at index width itself counts, so the first part can fill the width exactly.
    const std::size_t cut = l.rfind(' ', width);
    fitted.push_back(l.substr(0, cut));
    fitted.push_back("  " + l.substr(cut + 1));
  }
  return fitted;
}

}  // namespace beeplo
