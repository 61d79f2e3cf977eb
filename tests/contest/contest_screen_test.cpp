/*
 * Puts the program under test on a simulated machine and plays its operator. The constructor
 * points the settings and list files at a temporary folder and installs the keyboard hook, which
 * the destructor removes. Key presses and looks at the screen are scheduled on the simulated clock
 * rather than done at once, so a test queues them before the screen that consumes them runs. What
 * was keyed is read back from the machine's event log, reduced to alternating down and up edges
 * that the decoder takes.
 */
#include "contest/contest_screen_test.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "machine/hooks.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "testkit/morse_decoder.h"

namespace beeplo::testing {

ContestScreenTest::ContestScreenTest() {
  // This replaces the whole settings object, so the path has to be set after it; in the other
  // order the temporary path would be overwritten.
  settings = settings_default_values;
  settings.settings_path = (dir.path() / "BEEPLO.INI").string();
  sim.data_files_set({(dir.path() / "calls.scp").string(), (dir.path() / "cty.dat").string()});
  sim.calendar_seconds_set(1'766'534'400);  // 2025-12-24
  screen_init();
  hooks_install(keyboard_handler);
}

ContestScreenTest::~ContestScreenTest() { hooks_remove(); }

void ContestScreenTest::calls_write(const std::vector<std::string>& calls) {
  std::ofstream out(dir.path() / "calls.scp");
  out << "# calls for the test\n";
  for (const std::string& call : calls) out << call << "\n";
}

void ContestScreenTest::trainer_file_write(const std::string& text) {
  std::ofstream(dir.path() / "TRAINERS.INI") << text;
}

std::string ContestScreenTest::trainer_file_text() const {
  std::ifstream in(dir.path() / "TRAINERS.INI");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void ContestScreenTest::press(const std::vector<std::uint8_t>& keys,
                              platform::Nanoseconds spacing) {
  for (const std::uint8_t k : keys) {
    // Stepping before scheduling leaves `at_` on the last key, so calls follow on from each other:
    // from 0 with 100 ms spacing, two keys come at 100 and 200 ms, and the next call starts from
    // 200.
    at_ += spacing;
    sim.key_code_at(at_, k);
  }
}

std::string ContestScreenTest::text_at(int row, int column, std::size_t length) const {
  const auto from = static_cast<std::size_t>(column);
  // The column must be at most 78, since the subtraction is unsigned.
  std::string text = sim.row_text(row).substr(from, std::min<std::size_t>(length, 78 - from));
  // On a blank row nothing is found and npos + 1 is 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool ContestScreenTest::shows(const std::string& text) const {
  for (int row = 0; row < platform::screen_rows; ++row) {
    if (sim.row_text(row).find(text) != std::string::npos) return true;
  }
  return false;
}

namespace {

std::vector<testkit::KeyEdge> edges_of(const std::vector<platform::SimEvent>& events,
                                       platform::Nanoseconds from,
                                       bool (*down)(const platform::SimEvent&)) {
  std::vector<testkit::KeyEdge> edges;
  for (const platform::SimEvent& e : events) {
    if (e.time < from) continue;
    const bool is_down = down(e);
    // The first edge has to be a press, and after it only a change counts: off, on, on, off gives
    // one down and one up. The end of a mark begun before `from` is therefore dropped.
    if (edges.empty() ? is_down : edges.back().down != is_down) edges.push_back({e.time, is_down});
  }
  return edges;
}

}  // namespace

std::vector<testkit::KeyEdge> ContestScreenTest::speaker_edges(platform::Nanoseconds from) const {
  return edges_of(sim.events_of(platform::SimEventKind::speaker), from,
                  [](const platform::SimEvent& e) { return e.value == 1; });
}

std::vector<testkit::KeyEdge> ContestScreenTest::rts_edges(platform::Nanoseconds from) const {
  std::vector<platform::SimEvent> com1;
  for (const platform::SimEvent& e : sim.events_of(platform::SimEventKind::modem_control)) {
    if (e.port == 1) com1.push_back(e);
  }
  return edges_of(com1, from, [](const platform::SimEvent& e) {
    return (e.value & platform::modem_control_rts) != 0;
  });
}

void ContestScreenTest::operator_listens(platform::Nanoseconds from, platform::Nanoseconds until,
                                         Answer answer, platform::Nanoseconds pause) {
  answer_ = std::move(answer);
  heard_events_ = 0;
  heard_count_ = 0;
  sim.probe_at(from, [this, until, pause] { listen_step(until, pause); });
}

void ContestScreenTest::listen_step(platform::Nanoseconds until, platform::Nanoseconds pause) {
  const platform::Nanoseconds now = sim.now();
  const std::vector<platform::SimEvent> speaker = sim.events_of(platform::SimEventKind::speaker);
  if (speaker.size() > heard_events_ && speaker.back().value == 0 &&
      now - speaker.back().time >= pause) {
    std::vector<testkit::KeyEdge> edges;
    for (std::size_t i = heard_events_; i < speaker.size(); ++i) {
      const bool down = speaker[i].value == 1;
      if (edges.empty() ? down : edges.back().down != down) {
        edges.push_back({speaker[i].time, down});
      }
    }
    // Moved on before the answer is typed, so the next look does not take the same text again.
    heard_events_ = speaker.size();
    if (edges.empty()) {  // the tone switched off, nothing keyed
      if (now + period_ < until) {
        sim.probe_at(now + period_, [this, until, pause] { listen_step(until, pause); });
      }
      return;
    }
    const std::string heard =
        testkit::decode_edges(edges, testkit::MorseTable::international()).text;
    platform::Nanoseconds t = now;
    for (const char c : answer_(heard, heard_count_++)) {
      t += ms(40);
      sim.key_code_at(t, static_cast<std::uint8_t>(c));
    }
  }
  // The next look is booked only if it falls before `until`, which ends the chain of probes.
  if (now + period_ < until)
    sim.probe_at(now + period_, [this, until, pause] { listen_step(until, pause); });
}

}  // namespace beeplo::testing
