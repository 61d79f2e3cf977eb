/*
 * Runs the whole program on a simulated machine in virtual time and checks what it leaves behind:
 * the settings file, the texts written, the exit status and the machine's vectors, control lines,
 * screen mode and cursor. A test first prepares BEEPLO.INI or the folder, then schedules probes,
 * keys or a shutdown request, and then calls program_run, which returns when the program has
 * ended. Results are read afterwards from the simulator's event log and from globals such as
 * settings and trainer, which outlive the run.
 */
#include "shell/lifecycle.h"

#include <filesystem>

#include "interrupt/interrupt_state.h"
#include "machine/hooks.h"
#include "platform/pc_keys.h"
#include "settings/settings.h"
#include "shell/program_state.h"
#include "support/failing_file_calls.h"
#include "support/program_test.h"
#include "trainer/random_groups.h"
#include "trainer/trainer_state.h"

namespace beeplo {
namespace {

using platform::ComPort;
using platform::SimEventKind;
using testing::file_bytes;
using testing::file_write;
using testing::ms;
using testing::seconds;

std::vector<std::uint8_t> image_of(const SettingsRecord& record) {
  const auto image = settings_image(record);
  return {image.begin(), image.end()};
}

class LifecycleTest : public testing::ProgramTest {
 protected:
  LifecycleTest() { sim.current_directory_set(dir.str()); }
  std::filesystem::path file() const { return dir.path() / "BEEPLO.INI"; }
  // Runs the program; the operator leaves it at a virtual time (Esc, then
  // y for the confirmation).
  int run(platform::Nanoseconds leave_at = seconds(8)) {
    // Both keys are queued before the program starts. The default of 8 s leaves room for a
    // calibration, which ends near 4.9 s.
    sim.type_at(leave_at, 0x1B);
    sim.type_at(leave_at + ms(100), 'y');
    return program_run();
  }
  // When the display went to text mode 2, right after the settings.
  platform::Nanoseconds text_mode_time() const {
    for (const auto& e : sim.events_of(SimEventKind::display_mode)) {
      if (e.value == static_cast<int>(platform::DisplayMode::text_80x25)) return e.time;
    }
    // Without such an event the result is -1, which matches neither a tick time nor the
    // calibration range, so the callers' checks fail.
    return -1;
  }
  testing::TempDir dir;
};

TEST_F(LifecycleTest, FirstStartCalibratesAndCreatesTheFile) {
  bool shown_early = false;
  bool shown_late = false;
  // The 5-tick delay ends near 275 ms and the shortest accepted calibration at about 275 + 4560 =
  // 4835 ms, so probes at 400 and 4800 ms fall just inside its two ends.
  sim.probe_at(ms(400), [&] {
    shown_early = sim.row_text(7).find("CALCULATING  CLOCK SPEED") != std::string::npos;
  });
  sim.probe_at(ms(4800), [&] {
    shown_late = sim.row_text(7).find("CALCULATING  CLOCK SPEED") != std::string::npos;
  });
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(shown_early);
  EXPECT_TRUE(shown_late);
  // The calibration starts after the 5-tick delay and lasts 83 to 84 ticks.
  const platform::Nanoseconds calibration = text_mode_time() - platform::tick_time_ns(5);
  EXPECT_GE(calibration, seconds(4.56));
  EXPECT_LE(calibration, seconds(4.63));

  const auto bytes = file_bytes(file());
  ASSERT_EQ(bytes.size(), 39u);
  SettingsRecord expected = settings_default_values;
  expected.loop_speed = settings.loop_speed;
  EXPECT_EQ(bytes, image_of(expected));
  EXPECT_GE(settings.loop_speed, 376);
  EXPECT_LE(settings.loop_speed, 381);
}

TEST_F(LifecycleTest, ValidFileShowsNoCalibrationAndIsRewrittenByteForByte) {
  SettingsRecord stored = settings_default_values;
  // 777 lies far outside the 376 to 381 that a calibration gives here, so a needless calibration
  // would change the file's bytes.
  stored.loop_speed = 777;
  stored.aux_byte_9 = 99;
  file_write(file(), image_of(stored));
  // Starts as true so that a probe that did not run would fail the check.
  bool shown = true;
  sim.probe_at(ms(400), [&] { shown = sim.row_text(7).find("CALCULATING") != std::string::npos; });
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(shown);
  EXPECT_EQ(text_mode_time(), platform::tick_time_ns(5))
      << "the screen is taken right after the settings";
  EXPECT_EQ(file_bytes(file()), image_of(stored));
}

TEST_F(LifecycleTest, OutputOperatorSignAtStartAndTwoExitLinesOnTheOperatorsScreen) {
  EXPECT_EQ(run(), 0);
  const std::string path = (dir.path() / "BEEPLO.INI").string();
  // The simulator's standard output holds the sign twice, at start and at exit, but the process
  // output gets just what was written after the text screen was given back.
  EXPECT_EQ(sim.standard_output(), "XJ9QZVXJ9QZV\n" + path + "\n");
  EXPECT_EQ(sim.process_output(), "XJ9QZV\n" + path + "\n")
      << "only the exit lines reach the operator's own screen";
  EXPECT_EQ(sim.cursor_type(), 0x0607);
}

TEST_F(LifecycleTest, TakesTheMachineOverAndGivesItBackInOrder) {
  SettingsRecord stored = settings_default_values;
  // Port 2 makes a write to the wrong port visible, and the valid file keeps a calibration, with
  // its own tick handler, out of the list.
  stored.com_port = 2;
  file_write(file(), image_of(stored));
  EXPECT_EQ(run(), 0);
  // Every event in order, with the texts written to standard output; the
  // main menu's own events in between are left out.
  std::vector<std::string> seen;
  for (const auto& e : sim.events()) {
    if (e.kind == SimEventKind::modem_control) {
      EXPECT_EQ(e.port, 2) << "COM1 is never touched";
    }
    switch (e.kind) {
      case SimEventKind::standard_output:
        // For this event, value is the offset into the whole output and y the length: the first
        // sign has offset 0 and length 6.
        seen.push_back("out " + sim.standard_output().substr(static_cast<std::size_t>(e.value),
                                                             static_cast<std::size_t>(e.y)));
        break;
      case SimEventKind::vector_written:
        seen.push_back("vector " + std::to_string(e.value));
        break;
      case SimEventKind::modem_control:
        seen.push_back("lines " + std::to_string(e.value));
        break;
      case SimEventKind::display_mode:
        seen.push_back("mode " + std::to_string(e.value));
        break;
      case SimEventKind::cursor_type:
        seen.push_back(e.value == 0x0607 ? "cursor shown" : "cursor hidden");
        break;
      default:
        break;
    }
  }
  const std::string path = file().string();
  // The first two writes of vector 28 belong to the delay. Six vectors are then taken over, and at
  // shutdown the same six are written again before the lines drop and the mode changes, so the
  // hooks are gone while the rest is undone.
  const std::vector<std::string> expected = {
      "vector 28",
      "vector 28",  // the 5-tick delay brings its own tick handler
      "out XJ9QZV",
      "lines 1",
      "cursor hidden",  // screen_init
      "vector 0",
      "vector 5",
      "vector 9",
      "vector 28",
      "vector 35",
      "vector 36",
      "mode 2",
      "cursor hidden",
      // shutdown
      "vector 0",
      "vector 5",
      "vector 9",
      "vector 28",
      "vector 35",
      "vector 36",
      "lines 0",
      "mode 3",
      "out XJ9QZV",
      "out \n",
      "cursor shown",
      "out " + path,
      "out \n",
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(sim.events_of(SimEventKind::standard_output).front().time, platform::tick_time_ns(5))
      << "the operator sign follows the 5-tick delay";
  EXPECT_EQ(interrupts.hooks_installed, 0);
  EXPECT_EQ(sim.vector(platform::Vector::keyboard), &platform::Machine::system_keyboard_routine);
}

TEST_F(LifecycleTest, UnknownCurrentDirectoryRunsWithTheInitialValuesAndWritesNothing) {
  sim.current_directory_set(std::nullopt);
  const auto before = std::filesystem::current_path();
  // The simulated folder is unknown, but a relative file name would still resolve against the real
  // process folder. Moving that to the empty temporary folder makes a stray file show up there; it
  // is moved back before the checks.
  std::filesystem::current_path(dir.path());
  EXPECT_EQ(run(), 255);
  std::filesystem::current_path(before);
  EXPECT_EQ(settings, settings_initial_values) << "nothing was read, defaulted or calibrated";
  EXPECT_EQ(text_mode_time(), platform::tick_time_ns(5));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no file named a: or any other";
  EXPECT_EQ(sim.process_output(), "XJ9QZV\n") << "no settings file named as if saved";
  EXPECT_EQ(sim.messages(),
            "the settings were not saved: the name of the current folder could not be found (run "
            "beeplo in a folder whose whole name can be read)\n");
}

// Settings that could not be saved are not named as saved: the operator is
// told which file, why, and what to do, and the status is 255.
TEST_F(LifecycleTest, SettingsThatCannotBeSavedAreSaidSoWithTheFileAndWhy) {
  std::filesystem::create_directory(file());
  EXPECT_EQ(run(), 255);
  EXPECT_TRUE(std::filesystem::is_directory(file()));
  EXPECT_EQ(sim.process_output(), "XJ9QZV\n");
  EXPECT_EQ(sim.messages(), "the settings were not saved to " + file().string() +
                                ": Is a directory (make that a file that may be written, in a "
                                "folder that may be written, for the next run to keep them)\n");
}

TEST_F(LifecycleTest, ASaveWhoseRenameFailsIsNotTakenForSaved) {
  file_write(file(), image_of(settings_default_values));
  const platform::PosixFileCallsSwap failing(
      testing::file_calls_failing(testing::FileCall::rename));
  EXPECT_EQ(run(), 255);
  EXPECT_EQ(sim.process_output(), "XJ9QZV\n");
  EXPECT_NE(sim.messages().find(file().string() + ": Input/output error"), std::string::npos)
      << sim.messages();
}

TEST_F(LifecycleTest, SeedIsTheLowByteOfTheCalendarSeconds) {
  // With a valid file there is no calibration, so the program is ready for the Esc at 1 s.
  file_write(file(), image_of(settings_default_values));
  // Starts in the same second, or 256 s apart, seed alike.
  for (const std::int64_t at : {1'000'000'123LL, 1'000'000'123LL + 256, 1'000'000'124LL}) {
    // The globals keep the last run's values, so each pass resets them and scripts a machine of
    // its own instead of the fixture's.
    program_state_reset();
    platform::SimMachine m;
    m.current_directory_set(dir.str());
    m.calendar_seconds_set(at);
    m.type_at(seconds(1), 0x1B);
    m.type_at(seconds(1.1), 'y');
    program_run();
    // 1'000'000'000 is a multiple of 256, so the three starts give 123, 123 and 124. The check
    // comes after the run, so it also needs the state to stay at the seed until the exit.
    EXPECT_EQ(trainer.random_state, static_cast<std::uint32_t>(at & 0xFF)) << at;
  }
}

TEST_F(LifecycleTest, ShutdownRequestRunsTheOrderlyShutdownAndSavesTheSettings) {
  SettingsRecord stored = settings_default_values;
  stored.loop_speed = 555;
  file_write(file(), image_of(stored));
  sim.shutdown_at(seconds(3));
  EXPECT_EQ(program_run(), 0);
  EXPECT_EQ(interrupts.hooks_installed, 0);
  EXPECT_EQ(sim.modem_control(ComPort::com1), 0);
  EXPECT_EQ(sim.process_output(), "XJ9QZV\n" + file().string() + "\n");
  EXPECT_EQ(file_bytes(file()), image_of(stored));
}

// SIGTERM or SIGHUP while the tone sounds (an element being sent, the key
// held down while receiving or recording) switches it off: the orderly
// shutdown did not, so the tone went on until the process ended.
TEST_F(LifecycleTest, ShutdownRequestWhileTheToneSoundsSwitchesItOff) {
  struct Case {
    const char* what;
    const char* keys;  // after the main menu, 100 ms apart
    bool key_held;     // the key line down from 1.5 s on
  };
  const Case cases[] = {
      {"sending", "cs", false}, {"receiving", "cr", true}, {"recording", "ws", true}};
  for (const Case& c : cases) {
    int cut_while_sounding = 0;
    // Morse alternates tone and silence, so a single instant could miss the tone. Twelve cuts 17
    // ms apart, from 2.000 to 2.187 s, sweep across the elements.
    for (int step = 0; step < 12; ++step) {
      program_state_reset();
      platform::SimMachine m;
      m.current_directory_set(dir.str());
      file_write(file(), image_of(settings_default_values));
      const std::string text = "PARIS PARIS PARIS";
      std::copy(text.begin(), text.end(), trainer.text_buffer.begin());
      m.type_text_at(seconds(1), c.keys, ms(100));
      if (c.key_held) m.cts_at(ComPort::com1, seconds(1.5), true);
      const platform::Nanoseconds cut = seconds(2) + ms(17) * step;
      m.shutdown_at(cut);
      EXPECT_EQ(program_run(), 0) << c.what;
      bool sounding = false;
      for (const auto& e : m.events_of(SimEventKind::speaker)) {
        // The last speaker event at or before the cut tells whether the tone was on then; later
        // events, such as the switching off itself, do not count.
        if (e.time <= cut) sounding = e.value == 1;
      }
      cut_while_sounding += sounding ? 1 : 0;
      EXPECT_FALSE(m.speaker_on()) << c.what << ", cut at " << cut;
    }
    // Without this the test would also pass if the twelve cuts had fallen into silence.
    EXPECT_GT(cut_while_sounding, 0) << c.what << ": some cuts came while the tone sounded";
  }
}

TEST_F(LifecycleTest, ShutdownRequestDuringCalibrationSavesTheDefaults) {
  // 2 s lies inside the calibration, which runs from about 0.27 s until after 4.8 s.
  sim.shutdown_at(seconds(2));
  EXPECT_EQ(program_run(), 0);
  // The default loop speed is expected too, so a half-finished measurement must not reach the
  // file.
  EXPECT_EQ(file_bytes(file()), image_of(settings_default_values));
  EXPECT_NE(sim.vector(platform::Vector::user_tick), &delay_tick_handler)
      << "the calibration's tick handler is gone";
}

}  // namespace
}  // namespace beeplo
