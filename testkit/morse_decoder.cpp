#include "testkit/morse_decoder.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>
#include <optional>
#include <string_view>

namespace beeplo::testkit {
namespace {

using Complex = std::complex<double>;

// In-place radix-2 FFT; the size is a power of two.
void fft(std::vector<Complex>& a, const std::vector<Complex>& twiddles) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t length = 2; length <= n; length <<= 1) {
    const std::size_t stride = n / length;
    for (std::size_t i = 0; i < n; i += length) {
      for (std::size_t k = 0; k < length / 2; ++k) {
        const Complex t = a[i + k + length / 2] * twiddles[k * stride];
        a[i + k + length / 2] = a[i + k] - t;
        a[i + k] += t;
      }
    }
  }
}

// The power spectrum averaged over Hann frames of n samples, half
// overlapping; a sound shorter than a frame is padded with silence.
std::vector<double> mean_power_spectrum(std::span<const float> x, std::size_t n) {
  std::vector<Complex> twiddles(n / 2);
  for (std::size_t k = 0; k < n / 2; ++k) {
    twiddles[k] =
        std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n));
  }
  std::vector<double> window(n);
  for (std::size_t i = 0; i < n; ++i) {
    window[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                     static_cast<double>(n));
  }
  std::vector<double> power(n / 2 + 1, 0.0);
  std::vector<Complex> frame(n);
  std::size_t frames = 0;
  for (std::size_t start = 0; frames == 0 || start + n <= x.size(); start += n / 2) {
    for (std::size_t i = 0; i < n; ++i) {
      frame[i] = start + i < x.size() ? x[start + i] * window[i] : 0.0;
    }
    fft(frame, twiddles);
    for (std::size_t k = 0; k < power.size(); ++k) power[k] += std::norm(frame[k]);
    ++frames;
  }
  for (double& p : power) p /= static_cast<double>(frames);
  return power;
}

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  const auto k = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

double median(std::vector<double> v) { return quantile(std::move(v), 0.5); }

// Two moving means of w samples over x, with their delay taken out: out[n]
// is centred on x[n].
std::vector<double> smooth(const std::vector<double>& x, std::size_t w) {
  std::vector<double> y(x.size() + 2 * w, 0.0);
  std::copy(x.begin(), x.end(), y.begin());
  for (int pass = 0; pass < 2; ++pass) {
    double sum = 0;
    std::vector<double> out(y.size());
    for (std::size_t n = 0; n < y.size(); ++n) {
      sum += y[n];
      if (n >= w) sum -= y[n - w];
      out[n] = sum / static_cast<double>(w);
    }
    y = std::move(out);
  }
  // Each pass delays by (w - 1) / 2 samples.
  return std::vector<double>(y.begin() + static_cast<std::ptrdiff_t>(w - 1),
                             y.begin() + static_cast<std::ptrdiff_t>(w - 1 + x.size()));
}

Nanoseconds time_of(double sample, double sample_rate) {
  return std::llround(sample / sample_rate * 1e9);
}

// Takes out the shortest pulse or dropout while one is shorter than
// shortest; a pulse at either end goes with its single edge.
void remove_glitches(std::vector<KeyEdge>& edges, Nanoseconds shortest) {
  while (edges.size() >= 2) {
    std::size_t at = 0;
    Nanoseconds length = INT64_MAX;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
      if (edges[i + 1].time - edges[i].time < length) {
        length = edges[i + 1].time - edges[i].time;
        at = i;
      }
    }
    if (length >= shortest) return;
    // A dropout between two pulses joins them; a pulse goes with both its
    // edges. Either way the two edges bounding it go.
    edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(at),
                edges.begin() + static_cast<std::ptrdiff_t>(at + 2));
  }
}

// The unit from the first elements: two clusters of log lengths when they
// split by 2 or more (dots and dashes), otherwise one kind of element, read
// as dashes only where they are over twice the shortest gaps.
double initial_unit(const std::vector<double>& marks, const std::vector<double>& gaps) {
  const std::size_t count = std::min<std::size_t>(marks.size(), 32);
  std::vector<double> logs(count);
  for (std::size_t i = 0; i < count; ++i) logs[i] = std::log(marks[i]);
  std::sort(logs.begin(), logs.end());
  double best_cost = INFINITY;
  std::size_t best_split = 0;
  double low_mean = 0;
  double high_mean = 0;
  for (std::size_t split = 1; split < count; ++split) {
    const double a =
        std::accumulate(logs.begin(), logs.begin() + split, 0.0) / static_cast<double>(split);
    const double b =
        std::accumulate(logs.begin() + split, logs.end(), 0.0) / static_cast<double>(count - split);
    double cost = 0;
    for (std::size_t i = 0; i < count; ++i) cost += std::pow(logs[i] - (i < split ? a : b), 2);
    if (cost < best_cost) {
      best_cost = cost;
      best_split = split;
      low_mean = a;
      high_mean = b;
    }
  }
  if (best_split > 0 && high_mean - low_mean >= std::log(2.0)) {
    const double threshold = std::exp((low_mean + high_mean) / 2);
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += marks[i] < threshold ? marks[i] : marks[i] / 3;
    return sum / static_cast<double>(count);
  }
  const double typical =
      std::exp(std::accumulate(logs.begin(), logs.end(), 0.0) / static_cast<double>(count));
  const std::vector<double> first_gaps(
      gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(std::min(gaps.size(), count)));
  if (!first_gaps.empty() && typical > 2 * quantile(first_gaps, 0.2)) return typical / 3;
  return typical;
}

// Gaps under this many units are inside a character.
constexpr double element_gap_limit = 1.8;
// Elements over this many units are dashes, where a character does not
// tell by itself.
constexpr double dash_limit = 1.732;  // sqrt(3)
// Gaps between characters over the larger of this and 1.5 times their lower
// quartile separate words.
constexpr double word_gap_limit = 4.6;
// The limits lie near the geometric means of 1, 3 and 7 units, where a
// person's relative jitter errs as often on either side.
// How far each character moves the unit towards its own, and the ratio of
// the two that shows a change of speed.
constexpr double adaptation = 0.5;
constexpr double step_ratio = 1.7;

}  // namespace

DecodedSignal decode_edges(std::span<const KeyEdge> input, const MorseTable& table) {
  DecodedSignal signal;
  std::span<const KeyEdge> edges = input;
  if (!edges.empty() && !edges.front().down) edges = edges.subspan(1);
  if (edges.size() % 2 == 1) edges = edges.first(edges.size() - 1);
  signal.edges.assign(edges.begin(), edges.end());
  const std::size_t n = edges.size() / 2;
  if (n == 0) return signal;
  std::vector<double> marks(n);
  std::vector<double> gaps(n - 1);
  // Lengths of at least 1 ns, so that edges out of order do no harm.
  const auto length = [&](std::size_t i) {
    return std::max(1.0, static_cast<double>(edges[i + 1].time - edges[i].time));
  };
  for (std::size_t i = 0; i < n; ++i) {
    marks[i] = length(2 * i);
    if (i + 1 < n) gaps[i] = length(2 * i + 1);
  }

  struct Character {
    std::string code;
    Nanoseconds start;
    Nanoseconds end;
    double gap_units;  // the gap after it in units; 0 after the last
  };
  std::vector<Character> characters;
  std::vector<double> units;
  double unit = initial_unit(marks, gaps);
  bool again = false;  // reading the same elements again with a new unit
  for (std::size_t first = 0; first < n;) {
    std::size_t last = first;
    while (last + 1 < n && gaps[last] < element_gap_limit * unit) ++last;
    const auto begin = marks.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = marks.begin() + static_cast<std::ptrdiff_t>(last + 1);
    const double shortest = *std::min_element(begin, end);
    const double longest = *std::max_element(begin, end);
    double threshold = 0;
    if (longest >= 2 * shortest) {
      threshold = std::sqrt(shortest * longest);
    } else if (last > first) {
      threshold = dash_limit *
                  std::accumulate(gaps.begin() + static_cast<std::ptrdiff_t>(first),
                                  gaps.begin() + static_cast<std::ptrdiff_t>(last), 0.0) /
                  static_cast<double>(last - first);
    } else {
      threshold = dash_limit * unit;
    }
    Character character{"", edges[2 * first].time, edges[2 * last + 1].time, 0};
    std::vector<double> observed;
    for (std::size_t i = first; i <= last; ++i) {
      const bool dash = marks[i] > threshold;
      character.code += dash ? '-' : '.';
      observed.push_back(dash ? marks[i] / 3 : marks[i]);
      if (i < last) observed.push_back(gaps[i]);
    }
    // A character of three elements or more whose own unit is far from the
    // running one shows a change of speed: take its unit and read it again
    // (a speed step three times as fast joins whole words into one
    // character at first). Otherwise the unit moves halfway to its own.
    const double own = std::clamp(median(observed), unit / 5, unit * 5);
    if (observed.size() >= 5 && (own > step_ratio * unit || own * step_ratio < unit)) {
      unit = own;
      if (!again) {
        again = true;
        continue;
      }
    } else {
      unit += adaptation * (own - unit);
    }
    again = false;
    units.push_back(unit);
    if (last + 1 < n) character.gap_units = gaps[last] / unit;
    characters.push_back(std::move(character));
    first = last + 1;
  }

  std::vector<double> between;
  for (std::size_t i = 0; i + 1 < characters.size(); ++i) {
    between.push_back(characters[i].gap_units);
  }
  const double word_gap = std::max(word_gap_limit, 1.5 * quantile(between, 0.25));
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const std::optional<std::string_view> symbol = table.symbol_of(characters[i].code);
    DecodedCharacter decoded{symbol ? std::string(*symbol) : "#", characters[i].start,
                             characters[i].end};
    signal.text += decoded.symbol;
    signal.characters.push_back(std::move(decoded));
    if (i + 1 < characters.size() && characters[i].gap_units > word_gap) signal.text += ' ';
  }
  signal.wpm = 1200 / (median(units) / 1e6);
  return signal;
}

std::vector<TonePeak> find_tones(const Sound& sound, const DecoderOptions& options) {
  std::size_t n = 256;
  while (static_cast<double>(n) < sound.sample_rate * 0.085) n *= 2;
  const std::vector<double> power = mean_power_spectrum(sound.samples, n);
  const double bin_hz = sound.sample_rate / static_cast<double>(n);
  const auto low =
      std::max<std::size_t>(2, static_cast<std::size_t>(std::ceil(options.lowest_hz / bin_hz)));
  const std::size_t high =
      std::min(power.size() - 3, static_cast<std::size_t>(std::floor(options.highest_hz / bin_hz)));
  if (low > high) return {};
  const double floor =
      median(std::vector<double>(power.begin() + static_cast<std::ptrdiff_t>(low),
                                 power.begin() + static_cast<std::ptrdiff_t>(high + 1)));
  // A peak counts when it stands out of the spectrum on both sides within
  // half the separation: a ripple on the skirt of a keyed tone does not.
  const auto reach = std::max<std::size_t>(
      2, static_cast<std::size_t>(std::lround(options.separation_hz / 2 / bin_hz)));
  const double prominence = std::pow(10, options.prominence_db / 10);
  std::vector<std::size_t> peaks;
  for (std::size_t k = low; k <= high; ++k) {
    if (!(power[k] > power[k - 1] && power[k] >= power[k + 1])) continue;
    const auto lowest_within = [&](std::size_t from, std::size_t to) {
      return *std::min_element(power.begin() + static_cast<std::ptrdiff_t>(from),
                               power.begin() + static_cast<std::ptrdiff_t>(to + 1));
    };
    const double left = lowest_within(k > reach ? k - reach : 0, k);
    const double right = lowest_within(k, std::min(power.size() - 1, k + reach));
    if (power[k] >= prominence * std::max(left, right)) peaks.push_back(k);
  }
  std::sort(peaks.begin(), peaks.end(),
            [&](std::size_t a, std::size_t b) { return power[a] > power[b]; });
  std::vector<TonePeak> tones;
  if (peaks.empty()) return tones;
  const double strongest = power[peaks.front()];
  for (const std::size_t k : peaks) {
    if (tones.size() == options.max_tones) break;
    if (power[k] < floor * std::pow(10, options.snr_db / 10) ||
        power[k] < strongest * std::pow(10, options.weakest_db / 10) || power[k] <= 0) {
      break;
    }
    // The peak's three bins as a parabola in log power, exact for a
    // Gaussian peak and close for Hann's main lobe.
    const double a = std::log(std::max(power[k - 1], 1e-300));
    const double b = std::log(power[k]);
    const double c = std::log(std::max(power[k + 1], 1e-300));
    const double curvature = a - 2 * b + c;
    const double offset = curvature < 0 ? std::clamp(0.5 * (a - c) / curvature, -0.5, 0.5) : 0;
    const double frequency = (static_cast<double>(k) + offset) * bin_hz;
    const bool near = std::any_of(tones.begin(), tones.end(), [&](const TonePeak& t) {
      return std::abs(t.frequency_hz - frequency) < options.separation_hz;
    });
    if (!near) tones.push_back({frequency, 10 * std::log10(power[k] / strongest)});
  }
  return tones;
}

namespace {

// The tone's envelope: the sound mixed down against it and smoothed by two
// moving means of window samples, centred.
std::vector<double> tone_envelope(const Sound& sound, double frequency_hz, std::size_t window) {
  const std::vector<float>& x = sound.samples;
  std::vector<double> in_phase(x.size());
  std::vector<double> quadrature(x.size());
  const double step = 2 * std::numbers::pi * frequency_hz / sound.sample_rate;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double phase = step * static_cast<double>(i);
    in_phase[i] = x[i] * std::cos(phase);
    quadrature[i] = -x[i] * std::sin(phase);
  }
  in_phase = smooth(in_phase, window);
  quadrature = smooth(quadrature, window);
  std::vector<double> envelope(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    envelope[i] = 2 * std::hypot(in_phase[i], quadrature[i]);
  }
  return envelope;
}

// The key edges in an envelope, and the on level (0 when there is no
// keying to be seen).
std::vector<KeyEdge> envelope_edges(const std::vector<double>& envelope, double sample_rate,
                                    Nanoseconds shortest, double& level) {
  level = 0;
  const double top = quantile(envelope, 0.998);
  std::vector<double> on_values;
  std::vector<double> off_values;
  for (const double v : envelope) (v >= 0.5 * top ? on_values : off_values).push_back(v);
  const double on = median(on_values);
  std::erase_if(off_values, [&](double v) { return v >= 0.25 * on; });
  const double off = median(off_values);
  if (!(on > 1e-6) || on < 2 * off) return {};
  level = on;
  const double rise = off + 0.6 * (on - off);
  const double fall = off + 0.4 * (on - off);
  const double middle = off + 0.5 * (on - off);

  std::vector<KeyEdge> edges;
  bool down = envelope[0] >= rise;
  if (down) edges.push_back({0, true});
  double crossing = 0;
  for (std::size_t i = 1; i < envelope.size(); ++i) {
    const double before = envelope[i - 1];
    const double now = envelope[i];
    if ((before < middle) != (now < middle)) {
      crossing = static_cast<double>(i - 1) + (middle - before) / (now - before);
    }
    if (!down && now >= rise) {
      down = true;
      edges.push_back({time_of(crossing, sample_rate), true});
    } else if (down && now < fall) {
      down = false;
      edges.push_back({time_of(crossing, sample_rate), false});
    }
  }
  if (down) edges.push_back({time_of(static_cast<double>(envelope.size()), sample_rate), false});
  remove_glitches(edges, shortest);
  return edges;
}

}  // namespace

DecodedSignal decode_tone(const Sound& sound, double frequency_hz, const DecoderOptions& options) {
  const MorseTable& table = options.table != nullptr ? *options.table : MorseTable::international();
  const auto samples = [&](double seconds) {
    return std::max<std::size_t>(
        1, static_cast<std::size_t>(std::lround(seconds * sound.sample_rate)));
  };
  DecodedSignal signal;
  if (!sound.samples.empty()) {
    double level = 0;
    std::size_t window = samples(0.007);
    signal = decode_edges(envelope_edges(tone_envelope(sound, frequency_hz, window),
                                         sound.sample_rate, options.shortest_ns, level),
                          table);
    // Slower keying leaves time for a longer window, a narrower filter that
    // keeps other tones and the clicks of their edges further out.
    if (signal.wpm > 0) {
      const std::size_t slower = samples(std::min(0.025, 1.2 / signal.wpm / 3));
      if (slower > window + window / 4) {
        window = slower;
        signal = decode_edges(envelope_edges(tone_envelope(sound, frequency_hz, window),
                                             sound.sample_rate, options.shortest_ns, level),
                              table);
      }
    }
    signal.level = level;
  }
  signal.frequency_hz = frequency_hz;
  return signal;
}

std::vector<DecodedSignal> decode_sound(const Sound& sound, const DecoderOptions& options) {
  std::vector<DecodedSignal> signals;
  for (const TonePeak& tone : find_tones(sound, options)) {
    DecodedSignal signal = decode_tone(sound, tone.frequency_hz, options);
    if (!signal.characters.empty()) signals.push_back(std::move(signal));
  }
  std::sort(signals.begin(), signals.end(), [](const DecodedSignal& a, const DecodedSignal& b) {
    return a.frequency_hz < b.frequency_hz;
  });
  return signals;
}

}  // namespace beeplo::testkit
