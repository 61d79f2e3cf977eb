// How well the hand key's overs are read: live, by the receiver as the
// trainers run it, and whole at the over's end (read_over), beside libcw's
// adaptive receiver on the very same timelines (when the build found
// libcw; it is used here only, to compare).
//
// A corpus of QSO and contest overs is keyed by seeded human fists
// (testkit/human_fist.h: jitter, a weight of 45 to 60, a dash of 2.6 to
// 3.6 dots, word gaps of 4 to 5 units, a drift within +-20 %, a slow first
// word for every other seed) at 12, 20, 28 and 35 wpm, to the key line of
// COM1 of the simulated machine. The receiver starts at the over's speed
// (or --receiver-wpm), as a trainer starts it at the station's; parts of an
// over it ends at a pause are joined as the trainers join them. The QSO
// overs are read with the QSO trainer's own lexicon (qso::reading_lexicon:
// its vocabulary, calls, and the names, towns and rigs it draws its
// stations from); a set of held-out overs whose words are in none of its
// lists is keyed and counted apart (the bench checks that they are not).
// Tuned on seeds 1 to 20; its figures are taken on others (21 to 60).
//
//   over_reading_bench [--seeds N] [--first-seed F] [--seed S] [--jitter J] [--wpm W]
//                      [--receiver-wpm R] [--show]
//     (default 6 seeds per over and case, 1 to 6; --first-seed takes N
//     others from F on; --seed replays one seed; --jitter and --wpm keep
//     one jitter (per cent) or speed; --receiver-wpm starts the receiver
//     at R wpm, not at the over's speed, as against a faster station;
//     --show prints every over not read completely)
//
// Prints, per jitter and speed, for each reader: the share of overs read
// completely (every word right) and the character error rate (edit distance
// over the over's length, word gaps counting as characters), and the share
// of the keyed word gaps found where the characters were read right; then
// each over's share read whole per jitter.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "morse/over_reading.h"
#include "morse/over_receiver.h"
#include "morse/own_keyer.h"
#include "platform/sim/sim_machine.h"
#include "qso/over_reader.h"
#include "screen/output_pane.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "shell/program_state.h"
#include "testkit/human_fist.h"
#include "text/text.h"

#ifdef BEEPLO_HAVE_LIBCW
#include <libcw.h>
#include <sys/time.h>

#include <cerrno>
#endif

namespace {

using beeplo::platform::Nanoseconds;

struct Over {
  const char* text;
  bool contest;
  const char* unknown = "";  // its words that no list of the reader has
};

// The operator's overs; DL1ABC is the operator, the others the stations.
const Over corpus[] = {
    {"CQ CQ CQ DE DL1ABC DL1ABC K", false},
    {"W1AW DE DL1ABC DL1ABC K", false},
    {"W1AW DE DL1ABC GM OM TNX FER CALL UR RST 579 579 NAME IS PETER PETER QTH MUNICH MUNICH HW "
     "CPY W1AW DE DL1ABC K",
     false},
    {"R FB JOHN TNX FER RPT RIG IS IC7300 ES ANT DIPOLE PWR 100 W WX SUNNY TEMP 22 C BK", false},
    {"TNX FER QSO JOHN 73 ES GL W1AW DE DL1ABC SK", false},
    {"GE JOHN UR 599 5NN NAME PETER QTH BERLIN HW K", false},
    {"QRZ DE DL1ABC K", false},
    {"OK JOHN FB 73 CUL SK", false},
    {"W1AW DE DL1ABC R TNX ES 73 TU", false},
    {"PSE AGN NAME", false},
    {"NAME PETER MILLER QTH BAD TOELZ NEAR MUNICH", false},
    {"RIG ELECRAFT KX3 ANT LONG WIRE UP 12 M", false},
    {"CQ TEST DL1ABC", true},
    {"W1AW 5NN 001", true},
    {"TU DL1ABC", true},
    {"K1ABC 599 123", true},
    {"DL1? AGN", true},
    {"G4XYZ 5NN 045", true},
    {"R TU DL1ABC TEST", true},
    {"OH2BH 5NN 1TT", true},
};

// Held out: overs told of names, towns, rigs and weather no list of the
// reader has (the bench checks it at its start), keyed the same way and
// counted apart; nothing was weighed on them. The corpus above was written
// before the reader had the trainer's names, towns and rigs; some of its
// words are in them now (PETER, BERLIN, IC7300, KX3, LONG WIRE; ELECRAFT,
// UP and M were added with the corpus in view), others not (MILLER, BAD
// TOELZ, MUNICH): these overs show what words no list has cost.
const Over held_out[] = {
    {"NAME JAROSLAV NOVAK QTH HRADEC KRALOVE", false, "JAROSLAV NOVAK HRADEC KRALOVE"},
    {"NAME BRIAN OCONNOR QTH CASTLECOMER HW?", false, "BRIAN OCONNOR CASTLECOMER"},
    {"RIG TENTEC ORION ANT CUSHCRAFT VERTICAL", false, "TENTEC ORION CUSHCRAFT"},
    {"QTH SANKT VALENTIN NEAR LINZ", false, "SANKT VALENTIN"},
    {"NAME SVEN LUNDQVIST QTH BJURHOLM K", false, "SVEN LUNDQVIST BJURHOLM"},
    {"WX DRIZZLE ES CHILLY TEMP 8 C", false, "DRIZZLE CHILLY"},
    {"ANT MOXON ON ROOF UP 9 M", false, "MOXON ROOF"},
    {"NAME ISTVAN KOVACS QTH TISZAFURED K", false, "KOVACS TISZAFURED"},
    {"UR RST 559 QSB NAME WOJCIECH QTH STARE BABICE", false, "WOJCIECH STARE BABICE"},
    {"RIG HOMEMADE TUBE TX ES REGEN RX BK", false, "HOMEMADE TUBE REGEN"},
};

const std::vector<std::string> station_calls = {"DL1ABC", "W1AW",   "K1ABC",  "G4XYZ",
                                                "OH2BH",  "JA1XYZ", "VK2DEF", "PY1ABC"};

beeplo::OverLexicon lexicon_for(const Over& over) {
  beeplo::OverLexicon lexicon;
  if (over.contest) {
    lexicon.words = {"CQ", "TEST", "TU", "R", "AGN", "QRZ", "NR", "73", "DE", "K"};
    lexicon.calls = station_calls;
    return lexicon;
  }
  // As the QSO trainer reads the operator (DL1ABC) in a contact with a
  // station that told its name, JOHN.
  beeplo::qso::ReadingContext context;
  context.own_call = station_calls[0];
  context.station_calls.assign(station_calls.begin() + 1, station_calls.end());
  context.station_name = "JOHN";
  return beeplo::qso::reading_lexicon(context);
}

std::string upper(std::string_view text) { return beeplo::text::upper(text); }

std::size_t errors_of(const std::string& meant, const std::string& decoded) {
  return static_cast<std::size_t>(beeplo::text::edit_distance(meant, decoded));
}

struct Reading {
  std::string live;
  std::string whole;
  std::string libcw;
};

#ifdef BEEPLO_HAVE_LIBCW
timeval tv_of(Nanoseconds t) {
  const Nanoseconds us = t / 1000 + 1'000'000'000'000LL;  // well after the epoch
  return {static_cast<time_t>(us / 1'000'000), static_cast<suseconds_t>(us % 1'000'000)};
}

// libcw's adaptive receiver fed the same edges, polled at the end of each
// gap as its examples poll it.
std::string libcw_read(const beeplo::testkit::KeyTimeline& timeline, double wpm) {
  cw_reset_receive();
  cw_set_receive_speed(static_cast<int>(std::clamp(wpm, 4.0, 60.0)));
  cw_enable_adaptive_receive();
  std::string out;
  const auto poll = [&](Nanoseconds at) {
    const timeval tv = tv_of(at);
    char c = 0;
    bool end_of_word = false;
    bool error = false;
    errno = 0;
    const int got = cw_receive_character(&tv, &c, &end_of_word, &error);
    if (got != CW_SUCCESS && errno == ENOENT) {
      // A representation with no character: a sign not read.
      out += '#';
      cw_clear_receive_buffer();
    } else if (got == CW_SUCCESS) {
      out += error ? '#' : c;
      if (end_of_word) out += ' ';
      cw_clear_receive_buffer();
    }
  };
  for (std::size_t i = 0; i + 1 < timeline.edges.size(); i += 2) {
    const timeval down = tv_of(timeline.edges[i].time);
    if (i > 0) poll(timeline.edges[i].time - 1000);
    cw_start_receive_tone(&down);
    const timeval up = tv_of(timeline.edges[i + 1].time);
    cw_end_receive_tone(&up);
  }
  poll(timeline.end() + 2'000'000'000);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return upper(out);
}
#endif

// The receiver starts at `receiver_wpm` (0: the over's speed), as a
// trainer starts it at the station's.
Reading read_all(const beeplo::testkit::KeyTimeline& timeline, double wpm, int receiver_wpm,
                 const beeplo::OverLexicon& lexicon) {
  using namespace beeplo;
  program_state_reset();
  platform::SimMachine m;
  settings = settings_default_values;
  screen_init();
  pane_open(0, 2, 79, 24, attribute_normal, 1, 1);
  for (const testkit::KeyEdge& e : timeline.edges)
    m.cts_at(platform::ComPort::com1, e.time, e.down);
  Reading r;
  std::optional<KeyedOver> keyed;
  {
    OverReceiver receiver(receiver_wpm > 0 ? receiver_wpm : static_cast<int>(wpm));
    const Nanoseconds until = timeline.end() + 3'000'000'000;
    while (m.now() < until) {
      if (auto over = receiver.poll()) {
        // Parts of one over (the receiver ended it at a pause), joined as
        // the trainers join them.
        if (keyed) {
          over_join(*keyed, *over);
        } else {
          keyed = std::move(over);
        }
      }
      trainer_wait(std::nullopt, until, true);  // as a trainer waits for an over
    }
  }
  if (!keyed) return r;
  const std::vector<KeyMark>& marks = keyed->marks;
  r.live = upper(keyed->text);
  const OverReading reading = read_over(marks, lexicon);
  r.whole = upper(reading.text);
  if (std::getenv("OVER_TRACE") != nullptr) {
    std::string line;
    for (std::size_t i = 0; i < marks.size(); ++i) {
      char part[48];
      std::snprintf(part, sizeof part, "%c%.1f ", reading.dash[i] ? '-' : '.',
                    reading.gap_units[i]);
      line += part;
    }
    std::printf("unit %.1f ms: %s\n", reading.unit, line.c_str());
  }
#ifdef BEEPLO_HAVE_LIBCW
  r.libcw = libcw_read(timeline, wpm);
#endif
  return r;
}

struct Tally {
  int overs = 0;
  int complete = 0;
  double errors = 0;
  double characters = 0;
  int gaps = 0;
  int gaps_found = 0;
  void add(const std::string& meant, const std::string& read) {
    ++overs;
    complete += meant == read;
    errors += static_cast<double>(errors_of(meant, read));
    characters += static_cast<double>(meant.size());
    std::string a = meant;
    std::string b = read;
    a.erase(std::remove(a.begin(), a.end(), ' '), a.end());
    b.erase(std::remove(b.begin(), b.end(), ' '), b.end());
    if (a != b) return;
    // The characters are right: is each keyed word gap where it was?
    std::size_t j = 0;
    for (std::size_t i = 0; i < meant.size(); ++i) {
      if (meant[i] == ' ') {
        ++gaps;
        if (j < read.size() && read[j] == ' ') {
          ++gaps_found;
          ++j;
        }
        continue;
      }
      while (j < read.size() && read[j] == ' ') ++j;
      ++j;
    }
  }
  double complete_share() const { return overs == 0 ? 0 : 100.0 * complete / overs; }
  double error_rate() const { return characters == 0 ? 0 : 100.0 * errors / characters; }
  double gap_share() const { return gaps == 0 ? 0 : 100.0 * gaps_found / gaps; }
};

struct Options {
  int seeds = 6;
  long first_seed = 1;
  long only_seed = 0;
  double only_jitter = 0;
  double only_wpm = 0;
  int receiver_wpm = 0;
  bool show = false;
};

// The table of one set of overs.
void table(std::span<const Over> overs, const Options& options) {
  const auto [seeds, first_seed, only_seed, only_jitter, only_wpm, receiver_wpm, show] = options;
  std::printf("%-7s %-4s | %-17s | %-17s | %-17s | %s\n", "jitter", "wpm", "live: whole% cer%",
              "read: whole% cer%", "libcw: whole% cer%", "gaps found: live/read/libcw %");
  const double jitters[] = {0.10, 0.15, 0.20};
  const double speeds[] = {12, 20, 28, 35};
  // Each over read whole, per jitter: read, keyed.
  std::vector<std::array<std::pair<int, int>, std::size(jitters)>> per_over(overs.size());
  for (std::size_t j = 0; j < std::size(jitters); ++j) {
    const double jitter = jitters[j];
    if (only_jitter != 0 && std::abs(jitter * 100 - only_jitter) > 0.5) continue;
    Tally all_live, all_whole, all_cw;
    for (const double wpm : speeds) {
      if (only_wpm != 0 && std::abs(wpm - only_wpm) > 0.5) continue;
      Tally live, whole, cw;
      for (int s = 0; s < seeds; ++s) {
        const auto seed = static_cast<std::uint64_t>(only_seed != 0 ? only_seed : first_seed + s);
        for (std::size_t o = 0; o < overs.size(); ++o) {
          const std::uint64_t over_seed = seed * 1000 + o;
          beeplo::testkit::Fist fist = beeplo::testkit::human_fist(over_seed, jitter);
          const beeplo::testkit::KeyTimeline timeline = beeplo::testkit::key_text(
              overs[o].text,
              beeplo::testkit::fist_keying(fist, overs[o].text, wpm, 500'000'000, over_seed));
          const Reading r = read_all(timeline, wpm, receiver_wpm, lexicon_for(overs[o]));
          const std::string meant = overs[o].text;
          live.add(meant, r.live);
          whole.add(meant, r.whole);
          per_over[o][j].first += r.whole == meant;
          ++per_over[o][j].second;
          cw.add(meant, r.libcw);
          if (show && r.whole != meant) {
            std::printf(
                "  seed %llu %s at %.0f wpm\n    keyed %s\n    live  %s\n    read  %s\n"
                "    libcw %s\n",
                static_cast<unsigned long long>(over_seed), fist.describe().c_str(), wpm,
                meant.c_str(), r.live.c_str(), r.whole.c_str(), r.libcw.c_str());
          }
        }
        if (only_seed != 0) break;
      }
      std::printf("%5.0f%%  %4.0f | %6.1f %8.2f | %6.1f %8.2f | %6.1f %8.2f | %5.1f %5.1f %5.1f\n",
                  jitter * 100, wpm, live.complete_share(), live.error_rate(),
                  whole.complete_share(), whole.error_rate(), cw.complete_share(), cw.error_rate(),
                  live.gap_share(), whole.gap_share(), cw.gap_share());
      for (auto [from, to] : {std::pair{&live, &all_live}, {&whole, &all_whole}, {&cw, &all_cw}}) {
        to->overs += from->overs;
        to->complete += from->complete;
        to->errors += from->errors;
        to->characters += from->characters;
        to->gaps += from->gaps;
        to->gaps_found += from->gaps_found;
      }
    }
    std::printf("%5.0f%%   all | %6.1f %8.2f | %6.1f %8.2f | %6.1f %8.2f | %5.1f %5.1f %5.1f\n",
                jitter * 100, all_live.complete_share(), all_live.error_rate(),
                all_whole.complete_share(), all_whole.error_rate(), all_cw.complete_share(),
                all_cw.error_rate(), all_live.gap_share(), all_whole.gap_share(),
                all_cw.gap_share());
  }
  std::printf("read whole, each over, at 10 / 15 / 20 %% jitter:\n");
  for (std::size_t o = 0; o < overs.size(); ++o) {
    std::string shares;
    for (const auto& [read, keyed] : per_over[o]) {
      char share[16];
      std::snprintf(share, sizeof share, "%6.1f", keyed == 0 ? 0.0 : 100.0 * read / keyed);
      shares += share;
    }
    std::printf("  %s  %s\n", shares.c_str(), overs[o].text);
  }
}

// Whether the words the held-out overs are meant to hold unknown are in
// no list of the reader (said when one is).
bool held_out_words_unknown() {
  bool unknown = true;
  for (const Over& over : held_out) {
    const beeplo::OverLexicon lexicon = lexicon_for(over);
    std::vector<std::string> lists = lexicon.words;
    lists.insert(lists.end(), lexicon.calls.begin(), lexicon.calls.end());
    for (const std::string& entry : lexicon.names) {
      for (std::string_view w : beeplo::text::words_of(entry)) lists.emplace_back(w);
    }
    for (std::string_view w : beeplo::text::words_of(over.unknown)) {
      if (std::find(lists.begin(), lists.end(), w) != lists.end()) {
        std::printf("held-out over \"%s\": %.*s is in the reader's lists\n", over.text,
                    static_cast<int>(w.size()), w.data());
        unknown = false;
      }
    }
  }
  return unknown;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  auto& [seeds, first_seed, only_seed, only_jitter, only_wpm, receiver_wpm, show] = options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seeds") == 0 && i + 1 < argc) {
      seeds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--first-seed") == 0 && i + 1 < argc) {
      first_seed = std::max(1L, std::atol(argv[++i]));
    } else if (std::strcmp(argv[i], "--jitter") == 0 && i + 1 < argc) {
      only_jitter = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--wpm") == 0 && i + 1 < argc) {
      only_wpm = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--receiver-wpm") == 0 && i + 1 < argc) {
      receiver_wpm = std::max(0, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      only_seed = std::atol(argv[++i]);
    } else if (std::strcmp(argv[i], "--show") == 0) {
      show = true;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--seeds N] [--first-seed F] [--seed S] [--jitter J] [--wpm W] "
                   "[--receiver-wpm R] [--show]\n",
                   argv[0]);
      return 2;
    }
  }
  if (only_seed != 0) {
    std::printf("over reading: %zu overs, seed %ld replayed\n", std::size(corpus), only_seed);
  } else {
    std::printf("over reading: %zu overs x %d seeds per case (seeds %ld to %ld)\n",
                std::size(corpus), seeds, first_seed, first_seed + seeds - 1);
  }
#ifndef BEEPLO_HAVE_LIBCW
  std::printf("libcw not found at configuration: its column is empty\n");
#endif
  if (!held_out_words_unknown()) return 1;
  table(corpus, options);
  std::printf("\nheld out: %zu overs of words no list of the reader has\n", std::size(held_out));
  table(held_out, options);
  return 0;
}
