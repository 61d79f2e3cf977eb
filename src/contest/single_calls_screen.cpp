#include "contest/single_calls_screen.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "callbook/call_random.h"
#include "contest/contest_menu.h"
#include "contest/contest_trainer_state.h"
#include "contest/echo_chart.h"
#include "contest/model/copy_marks.h"
#include "contest/model/morse_timing.h"
#include "contest/model/single_calls.h"
#include "contest/sending_screen.h"
#include "contest/trainer_storage.h"
#include "machine/key_line.h"
#include "machine/sounder.h"
#include "morse/keying.h"
#include "morse/over_receiver.h"
#include "morse/own_keyer.h"
#include "morse/sending_report.h"
#include "screen/entry_field.h"
#include "screen/keyboard.h"
#include "screen/keyer_message.h"
#include "screen/output_pane.h"
#include "screen/screen.h"
#include "screen/screen_text.h"
#include "settings/trainer_files.h"
#include "text/text.h"

namespace beeplo {

namespace {

using platform::Nanoseconds;

constexpr Nanoseconds first_call_pause = 1'000'000'000;
constexpr Nanoseconds next_call_pause = 600'000'000;
constexpr Nanoseconds repeat_pause = 300'000'000;

constexpr int status_row = 5;
constexpr int header_row = 7;
constexpr int first_result_row = 8;
constexpr int result_rows = 13;
constexpr int copy_row = 22;
constexpr int copy_column = 11;
constexpr int foot_row = 24;

// Columns of the table.
constexpr int nr_column = 5;
constexpr int sent_column = 9;
constexpr int sent_width = 12;
constexpr int copied_column = 22;
constexpr int copied_width = 13;
constexpr int errors_column = 35;
constexpr int wpm_column = 39;
constexpr int points_column = 43;
constexpr int country_column = 50;
constexpr int country_width = 24;
constexpr int continent_column = 75;
// On the echo ladder the fist's mark comes before the country.
constexpr int fist_column = 50;
constexpr int echo_country_column = 56;
constexpr int echo_country_width = 18;

constexpr std::uint8_t key_page_up = 0xC9;
constexpr std::uint8_t key_page_down = 0xD1;

void foot_say(std::string_view text) { text_put(foot_row, 5, 72, text); }

std::string country_name(const callbook::CallCountry& country) {
  switch (country.outcome) {
    case callbook::LookupOutcome::found:
      return country.entity->name;
    case callbook::LookupOutcome::maritime_mobile:
      return "maritime mobile";
    case callbook::LookupOutcome::aeronautical_mobile:
      return "aeronautical mobile";
    case callbook::LookupOutcome::unknown:
      break;
  }
  return "?";
}

// The copy with its errors marked: a wrong or extra character bright, a
// missing one as a bright '-'.
void copy_put(int row, const std::vector<contest::CopyMark>& marks) {
  text_put(row, copied_column, copied_width, "");
  int column = copied_column;
  for (const contest::CopyMark& mark : marks) {
    if (column >= copied_column + copied_width) break;
    const bool right = mark.kind == contest::MarkKind::right;
    const char shown = mark.kind == contest::MarkKind::missing ? '-' : mark.typed;
    text_put(row, column++, 1, std::string(1, shown),
             right ? attribute_normal : attribute_normal | attribute_bright);
  }
}

void result_put(int row, const contest::CallResult& result) {
  const callbook::Callbook& book = *trainer_files.callbook;
  text_put(row, 3, 76, "");
  text_put_right(row, nr_column, 3, std::to_string(result.number));
  text_put(row, sent_column, sent_width, result.sent);
  copy_put(row, result.marks);
  const int errors = contest::error_count(result.marks);
  text_put_right(row, errors_column, 3, errors == 0 ? "" : std::to_string(errors));
  text_put_right(row, wpm_column, 3, std::to_string(text::wpm_of_cpm(result.speed_cpm)));
  text_put_right(row, points_column, 5,
                 std::to_string(result.points) + (result.repeated ? "r" : ""));
  const callbook::CallCountry country = book.country(result.sent);
  if (result.fist >= 0) {
    text_put_right(row, fist_column, 4, std::to_string(result.fist) + "%");
    text_put(row, echo_country_column, echo_country_width, country_name(country));
  } else {
    text_put(row, country_column, country_width, country_name(country));
  }
  if (country) {
    text_put(row, continent_column, 2, callbook::continent_abbreviation(country.continent));
  }
}

// The rows of the table from result `first` on; by default the last ones.
void table_draw(const contest::SingleCalls& run, std::optional<std::size_t> first = {}) {
  const auto& results = run.results();
  const std::size_t shown = std::min<std::size_t>(results.size(), result_rows);
  const std::size_t from = first.value_or(results.size() - shown);
  for (int i = 0; i < result_rows; ++i) text_put(first_result_row + i, 3, 76, "");
  for (std::size_t i = 0; i < shown && from + i < results.size(); ++i) {
    result_put(first_result_row + static_cast<int>(i), results[from + i]);
  }
}

// The whole table at the end, scrolled with Up and Down (Page Up and Page
// Down a page); any other key leaves.
void table_browse(const contest::SingleCalls& run) {
  const std::size_t count = run.results().size();
  const std::size_t last = count > result_rows ? count - result_rows : 0;
  std::size_t first = last;
  foot_say("Up/Down, PgUp/PgDn: the whole table      any other key: back");
  for (;;) {
    table_draw(run, first);
    const auto k = static_cast<std::uint8_t>(key_wait());
    if (k == key_up && first > 0) {
      --first;
    } else if (k == key_down && first < last) {
      ++first;
    } else if (k == key_page_up) {
      first = first > result_rows ? first - result_rows : 0;
    } else if (k == key_page_down) {
      first = std::min(last, first + result_rows);
    } else if (k != key_up && k != key_down) {
      return;
    }
  }
}

// A speed as RufzXP and HST operators read it, and in wpm: "250 cpm 50 wpm".
std::string speed_text(int cpm) {
  return std::to_string(cpm) + " cpm " + std::to_string(text::wpm_of_cpm(cpm)) + " wpm";
}

// During the run the speed of the call being sent; at the end the top
// speed, the one the end box names.
void status_draw(const contest::SingleCalls& run) {
  const bool done = run.finished();
  const std::string speed =
      done ? "Top " + speed_text(run.top_cpm())
           : (run.fixed_speed() ? "Fixed " : "Speed ") + speed_text(run.speed_cpm());
  char line[96];
  std::snprintf(line, sizeof line, "Call %2d of %d    %-22s    Score %6d    Right %2d",
                run.number(), run.calls(), speed.c_str(), run.score(), run.right_count());
  text_put(status_row, 5, 72, line);
}

// The echo ladder's keys after "Keyed:", and whose turn it is: the
// operator's once the call is out. The foot line keeps the last echo's
// figures.
void echo_help_put(bool your_turn) {
  text_put(copy_row, 29, 48,
           your_turn ? "Your turn: key the call back.  F6/F8  Esc = stop"
                     : "Listen...    F6/F8 = again (once)  Esc = stop");
}

void screen_draw(const contest::SingleCalls& run) {
  full_frame("* * * *  S I N G L E   C A L L S  * * * *");
  status_draw(run);
  text_put(header_row, nr_column, 3, " Nr");
  text_put(header_row, sent_column, sent_width, "Sent");
  text_put(header_row, copied_column, copied_width, "Copied");
  text_put(header_row, errors_column, 3, "Err");
  text_put(header_row, wpm_column, 3, "wpm");
  text_put(header_row, points_column, 6, "Points");
  if (run.echo()) {
    text_put(header_row, copied_column, copied_width, "Keyed");
    text_put(header_row, fist_column, 4, "Fist");
    text_put(header_row, echo_country_column, echo_country_width, "Country");
    text_put(copy_row, nr_column, 6, "Keyed:");
    echo_help_put(false);
  } else {
    text_put(header_row, country_column, country_width, "Country");
    text_put(copy_row, nr_column, 5, "Copy:");
    text_put(copy_row, 29, 48, "Enter = copied  F6/F8 = again (once)  Esc = stop");
  }
  table_draw(run);
}

// The echo being keyed shows after "Keyed:" as the receiver reads it.
void echo_pane_open() {
  pane_open(copy_column, copy_row - 1, copy_column + 16, copy_row - 1, attribute_normal, 1, 1);
}

// What the echo of a call can hold: the call (for where a gap between
// characters and words is unclear). The reading keeps what was keyed.
OverLexicon echo_lexicon(const std::string& call) {
  OverLexicon lexicon;
  lexicon.calls = {call};
  lexicon.numbers = false;
  lexicon.reports = false;
  lexicon.cut_numbers = false;
  return lexicon;
}

std::string wpm_text(double wpm) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", wpm);
  return text;
}

// One call echoed: read whole, judged, the ladder stepped; its chart
// shown (or, where the graphics cannot be shown, its figures on the foot
// line). The over is kept in `keyed` for the run's report. Gives the key
// that closed the chart (0 when none was shown).
int echo_judge(contest::SingleCalls& run, KeyedOver& over, std::vector<ReadOver>& keyed) {
  const std::string call = run.call();
  const int cpm = run.speed_cpm();
  keyed.push_back({over.marks, read_whole(over, echo_lexicon(call))});
  const OverReading& reading = keyed.back().reading;
  const SendingReport report = sending_report({keyed.back()}, key_sample_ms());
  // A call of dots or dashes alone has no ratio to judge.
  const contest::FistFigures figures{report.wpm, report.dash_dot > 0 ? report.dash_dot : 3,
                                     report.weight,
                                     std::max(report.dot_spread, report.dash_spread)};
  const int fist = report.elements > 0 ? contest::fist_mark(figures, cpm) : 0;
  const contest::CallResult result = run.submit(reading.text, fist);
  table_draw(run);
  status_draw(run);
  const std::string echoed = result.typed.empty() ? std::string("nothing") : result.typed;
  char said[96];
  std::snprintf(said, sizeof said, "%s: keyed %s, %s   fist %d %%   %d points", call.c_str(),
                echoed.c_str(), result.right ? "right" : "wrong", fist, result.points);
  EchoChart chart;
  chart.title = said;
  chart.ideal = key_marks_of(keyed_marks(call, contest::unit_ns_at_cpm(cpm)));
  chart.keyed = over.marks;
  chart.lines.push_back("Your speed " + wpm_text(report.wpm) + " wpm against the call's " +
                        std::to_string(text::wpm_of_cpm(cpm)) + " wpm");
  for (const std::string& line : sending_report_lines(report, 72)) chart.lines.push_back(line);
  chart.foot = "Any key: the next call      Esc: end Single Calls";
  const int key = echo_chart_show(chart);
  if (key == 0) {
    std::snprintf(said, sizeof said,
                  "%s: %s  fist %d %%  %s wpm  dash:dot %.1f  weight %.0f  %d pts", call.c_str(),
                  result.right ? "right" : "wrong", fist, wpm_text(report.wpm).c_str(),
                  report.dash_dot, report.weight, result.points);
    foot_say(said);
  } else {
    foot_say("");
  }
  return key;
}

}  // namespace

void single_calls_screen() {
  platform::Machine& m = platform::machine();
  sound_check();
  const callbook::Callbook& book = *trainer_files.callbook;
  const contest::ContestSettings& s = contest_trainer.settings.contest;
  const bool echo = s.echo_ladder;
  // On the hand key, a key line that already reads down keeps the run
  // from starting, as it keeps the receive practice closed.
  if (echo && keyer_check() == 1) {
    keyer_message();
    return;
  }
  contest::SingleCalls run(
      [&book](std::uint64_t draw) {
        callbook::CallRandom random(draw);
        return book.call_draw(random);
      },
      contest_run_seed(), s.start_wpm * 5, contest::ladder_run_calls, s.fixed_speed, echo);
  screen_draw(run);
  EntryField copy(copy_row, copy_column, 16, EntryField::Kind::call);
  if (!echo) copy.draw();
  OwnKeyer keyer;
  tone_set(sidetone_divisor);
  std::optional<OverReceiver> receiver;
  if (echo) receiver.emplace(s.start_wpm);
  std::vector<ReadOver> keyed;  // the echoes, for the report of the run
  foot_say(echo ? "Listen, then key the call back: the first comes in a second."
                : "Listen: the first call comes in a second.");

  std::optional<Nanoseconds> next_send = m.now() + first_call_pause;
  bool sent = false;
  bool turn_said = false;
  bool stopped = false;
  const auto key_call = [&](Nanoseconds at) {
    keyer.send(keyed_marks(run.call(), contest::unit_ns_at_cpm(run.speed_cpm())), at);
  };
  while (!run.finished() && !stopped) {
    const Nanoseconds now = m.now();
    keyer.run(now);
    if (next_send && now >= *next_send) {
      key_call(now);
      next_send.reset();
      sent = true;
    }
    // On the echo ladder the operator's turn comes when the call is out
    // (also after a repeat).
    if (echo && sent && !keyer.busy() && !turn_said) {
      echo_help_put(true);
      turn_said = true;
    } else if (echo && turn_said && (keyer.busy() || !sent)) {
      echo_help_put(false);
      turn_said = false;
    }
    for (std::uint8_t k; !stopped && (k = static_cast<std::uint8_t>(key_poll())) != 0;) {
      if (k == key_escape) {
        // Asked first, as the Pile-Up asks: a run ended keeps no score. The
        // call cut short by the question is sent again.
        const bool was_sending = keyer.busy();
        keyer.stop();
        stopped = question_box("End Single Calls now (y/n)");
        if (!stopped && was_sending) key_call(m.now() + repeat_pause);
      } else if (k == key_enter && sent && !echo) {
        keyer.stop();
        const contest::CallResult result = run.submit(copy.text());
        copy.clear();
        table_draw(run);
        status_draw(run);
        char said[96];
        std::snprintf(said, sizeof said, "%s: %s   %d points", result.sent.c_str(),
                      result.right ? "right" : "wrong", result.points);
        foot_say(said);
        sent = false;
        if (!run.finished()) next_send = now + next_call_pause;
      } else if (k == key_f1 + 5 || k == key_f1 + 7) {  // F6 as RufzXP, F8
        if (sent && !keyer.busy() && run.repeat()) {
          key_call(now + repeat_pause);
          foot_say("Again: the call's points are halved.");
        }
      } else if (!echo) {  // on the echo ladder the hand key answers
        copy.key(k);
      }
    }
    // The echo, once the call is out: the receiver takes the loop while
    // the operator keys.
    if (!stopped && receiver && sent && !keyer.busy() && OverReceiver::key_down()) {
      echo_pane_open();
      std::optional<KeyedOver> over = receiver->poll();
      if (receiver->stop_key() == key_escape) {
        stopped = question_box("End Single Calls now (y/n)");
      } else if (over) {
        sent = false;
        const int key = echo_judge(run, *over, keyed);
        if (key == key_escape) stopped = question_box("End Single Calls now (y/n)");
        if (!run.finished()) next_send = m.now() + next_call_pause;
      }
    }
    if (echo) {
      cursor_hide();
    } else {
      copy.cursor_here();
    }
    if (run.finished() || stopped) break;
    trainer_wait(keyer.next_edge(), next_send, echo);
  }
  keyer.stop();
  cursor_hide();
  receiver.reset();  // the receive settings given back
  const auto keyed_report = [&keyed] {
    if (keyed.empty()) return;
    sending_show("* * * *  E C H O   L A D D E R :  Y O U R   S E N D I N G  * * * *",
                 sending_report(keyed, key_sample_ms()));
  };

  if (stopped) {
    foot_say("Stopped: a run that is not finished keeps no score.");
    const std::size_t calls = run.results().size();
    message_box({"SINGLE CALLS STOPPED", "Score " + std::to_string(run.score()) + " after " +
                                             std::to_string(calls) +
                                             (calls == 1 ? " call" : " calls")});
    keyed_report();
    return;
  }
  status_draw(run);
  std::string standing = "Fixed speed: kept out of the best scores";
  if (const std::optional<contest::BestScore> entry = run.best_entry(m.calendar_seconds())) {
    const int rank = contest_trainer.settings.best.add(*entry);
    contest_settings_save();
    standing = rank > 0 ? "Best scores: place " + std::to_string(rank)
                        : std::string("Not among the best scores");
  }
  foot_say("");
  char score[96];
  std::snprintf(score, sizeof score, "Score %d: %d of %d right, top speed %s", run.score(),
                run.right_count(), run.calls(), speed_text(run.top_cpm()).c_str());
  message_box({"SINGLE CALLS: THE END", score, standing});
  table_browse(run);
  keyed_report();
}

}  // namespace beeplo
