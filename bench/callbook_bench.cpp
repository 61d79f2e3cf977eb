// Benchmark of the callbook: reading the lists of hamradio-files, looking up
// calls, drawing them, and reading inputs that no list would have.
//
//   callbook_bench [call list] [country list]     (default: hamradio-files')
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "callbook/call_generator.h"
#include "callbook/sources.h"

namespace {

using namespace beeplo::callbook;
using Clock = std::chrono::steady_clock;

// Reads the whole file into one string. Binary mode keeps the line ends as they are on disk. Only
// a file that cannot be opened gives nullopt; an empty one gives an empty string.
std::optional<std::string> file_read(const std::string& path, std::size_t) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs the work exactly once, so callers that want an average loop inside it and divide
// afterwards. Results leave through the lambda's captures.
template <typename Work>
double seconds_of(Work&& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  SourcePaths paths;
  if (argc > 1) paths.calls = argv[1];
  if (argc > 2) paths.countries = argv[2];

  // Both files are in memory before any clock starts, so the parse times below hold no disk
  // reading.
  const auto calls_text = file_read(paths.calls, 0);
  const auto countries_text = file_read(paths.countries, 0);
  if (!calls_text || !countries_text) {
    std::fprintf(stderr, "cannot read %s or %s\n", paths.calls.c_str(), paths.countries.c_str());
    return 1;
  }
  CallList calls;
  const double calls_s = seconds_of([&] { calls = call_list_parse(*calls_text); });
  std::printf("call list: %zu calls, %zu lines skipped, %zu twice, %s; read in %.1f ms\n",
              calls.calls.size(), calls.skipped_lines, calls.duplicate_lines, calls.version.c_str(),
              calls_s * 1e3);
  CountryList countries;
  const double countries_s = seconds_of([&] { countries = CountryList::parse(*countries_text); });
  std::printf(
      "country list: %zu entities, %zu prefixes, %zu exact calls, %zu entities and %zu aliases "
      "skipped; read in %.1f ms\n",
      countries.entities().size(), countries.prefix_count(), countries.exact_call_count(),
      countries.skipped_entities(), countries.skipped_aliases(), countries_s * 1e3);

  // Every call of the list, in a shuffled order so the caches do not help.
  std::vector<std::string> order = calls.calls;
  // This one generator also serves the draws and generated calls further down: another use in
  // between changes the input of every later measurement.
  CallRandom random(1);
  // Shuffles from the back: i counts the entries not yet placed, and the last of them swaps with
  // one at an index below i. Three entries take two steps, i = 3 and i = 2; an empty list takes
  // none.
  for (std::size_t i = order.size(); i > 1; --i)
    std::swap(order[i - 1], order[random.below(static_cast<std::uint32_t>(i))]);
  std::size_t found = 0;
  std::size_t mobile = 0;
  constexpr int kRounds = 10;
  const double lookup_s = seconds_of([&] {
    for (int round = 0; round < kRounds; ++round) {
      for (const std::string& call : order) {
        const CallCountry country = countries.lookup(call);
        found += country ? 1 : 0;
        mobile += country.outcome == LookupOutcome::maritime_mobile ? 1 : 0;
      }
    }
  });
  // Found and mobile were counted over all rounds, so the percentages divide by this too. With
  // 1000 calls it is 10,000; 0.002 s would then print as 200 ns a call and 5.0 million a second.
  const double lookups = static_cast<double>(order.size()) * kRounds;
  std::printf("lookup: %.0f ns a call (%.1f million a second); %.3f %% found, %.3f %% /MM\n",
              lookup_s * 1e9 / lookups, lookups / lookup_s / 1e6,
              100.0 * static_cast<double>(found) / lookups,
              100.0 * static_cast<double>(mobile) / lookups);
  std::printf("not found:");
  int shown = 0;
  for (const std::string& call : calls.calls) {
    // The order of the tests matters: shown rises only for a call that was not found, so the first
    // 12 of those are printed, in the list's order.
    if (!countries.lookup(call) && shown++ < 12) std::printf(" %s", call.c_str());
  }
  std::printf("\n");

  constexpr int kDraws = 1'000'000;
  // A sum of unrelated results, without meaning as a number. It keeps the measured work in use, up
  // to the exit code.
  std::size_t length = 0;
  const double draw_s = seconds_of([&] {
    for (int i = 0; i < kDraws; ++i) length += countries.lookup(calls.draw(random)).cq_zone;
  });
  std::printf("draw and look up from the list: %.0f ns\n", draw_s * 1e9 / kDraws);
  const double generate_s = seconds_of([&] {
    for (int i = 0; i < kDraws; ++i) length += call_generate(random).size();
  });
  std::printf("generate: %.0f ns a call\n", generate_s * 1e9 / kDraws);
  // The timed call has to come before the printf, which asks for the same table again.
  const double built_in_s = seconds_of([&] { length += built_in_countries().prefix_count(); });
  std::printf("built-in table: %zu entities, %zu prefixes, read in %.2f ms\n",
              built_in_countries().entities().size(), built_in_countries().prefix_count(),
              built_in_s * 1e3);

  // Hostile inputs of 8 MiB each.
  constexpr std::size_t kHostileBytes = 8u << 20;
  // Repeats the pattern until the text reaches 8,388,608 bytes, overshooting by less than one
  // pattern. The pattern must not be empty, or the loop would never end.
  const auto hostile = [&](const char* what, std::string_view pattern) {
    std::string text;
    while (text.size() < kHostileBytes) text += pattern;
    const double list_s = seconds_of([&] { length += call_list_parse(text).calls.size(); });
    const double country_s =
        seconds_of([&] { length += CountryList::parse(text).entities().size(); });
    std::printf("8 MiB of %s: call list %.0f ms, country list %.0f ms\n", what, list_s * 1e3,
                country_s * 1e3);
  };
  hostile("one character", ":");
  hostile("open brackets", "(");
  hostile("headers never ended", "A: 1: 1: EU: 0: 0: 0: A:\nK1,");
  hostile("the same aliases again", "A: 1: 1: EU: 0: 0: 0: A:\nK,W,N,K1,K12,K123,=K1A;\n");
  {
    // Distinct calls and aliases, all kept: the sorting's share.
    std::string text = "A: 1: 1: EU: 0: 0: 0: A:\n";
    for (std::uint32_t i = 0; text.size() < kHostileBytes; ++i) {
      // The added letter runs from A to Z and starts again at i = 26.
      const std::string call = call_generate(random) + static_cast<char>('A' + i % 26);
      text += call;
      // A line ends after i = 0, 8, 16 and so on: one alias on the first line, then eight on each.
      text += i % 8 == 0 ? ",\n" : ",";
    }
    text += ";\n";
    const double country_s = seconds_of([&] { length += CountryList::parse(text).prefix_count(); });
    // Rewrites the text in place, so the country list has to be parsed before this. Each comma
    // becomes a line end, which puts every call on its own line.
    std::replace(text.begin(), text.end(), ',', '\n');
    const double list_s = seconds_of([&] { length += call_list_parse(text).calls.size(); });
    std::printf("8 MiB of distinct calls: call list %.0f ms, country list %.0f ms\n", list_s * 1e3,
                country_s * 1e3);
  }
  return length == 0 ? 1 : 0;
}
