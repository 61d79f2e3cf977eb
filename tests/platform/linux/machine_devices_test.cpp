/*
 * Drives MachineDevices by its calls and checks what comes back: port status, warnings, error
 * texts, the trace and the sound file. Many tests set the clock by hand, so that the times in the
 * trace and the sample positions in the sound can be worked out exactly; those that wait for sound
 * output to run use the steady clock. The usual order is to open, set the time, make the events,
 * finish, and then read the files, since finish is what completes them. Two helpers poll or write
 * the key line, because the bytes are taken on another thread.
 */
#include "platform/linux/machine_devices.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/linux/sidetone_output.h"
#include "support/permissions.h"
#include "support/program_test.h"
#include "testkit/sound.h"
#include "testkit/tone_edges.h"

namespace beeplo::platform {
namespace {

using beeplo::testing::ms;
using beeplo::testing::TempDir;
using beeplo::testkit::sound_file_read;
using beeplo::testkit::tone_edges;

// The file is opened afresh at each call, so a test can call this again and again on a trace that
// is still being written. A file that is not there gives an empty list.
std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void write_to(const std::filesystem::path& fifo, const std::string& bytes) {
  // Opening a named pipe for writing without blocking fails when nobody has it open for reading.
  // The check below therefore also shows that the devices hold their end; a blocking open would
  // hang the test instead.
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// The status a port reads once the key line drain has taken what was
// written (it is the drain thread's work: up to five seconds).
std::uint8_t status_once(MachineDevices& devices, ComPort port, std::uint8_t wanted) {
  std::uint8_t status = devices.modem_status_read(port);
  for (int i = 0; i < 5000 && status != wanted; ++i) {
    ::usleep(1000);
    status = devices.modem_status_read(port);
  }
  // Returns the last status read, wanted or not, so the caller has to compare it; after a timeout
  // the failure then shows the real value.
  return status;
}

// Devices over a clock that the test sets.
class MachineDevicesTest : public ::testing::Test {
 protected:
  std::unique_ptr<MachineDevices> open(const DeviceOptions& options, std::string& error) {
    // The clock reads the fixture's time through this, so the devices must not outlive the
    // fixture. Tests keep them in a local variable, which is gone before the fixture is.
    return MachineDevices::open(
        options, [this] { return time.load(); }, error);
  }
  // Atomic because the devices have threads of their own that may ask for the time while the test
  // sets it.
  std::atomic<Nanoseconds> time{0};
  TempDir dir;
};

TEST_F(MachineDevicesTest, TracesEveryMachineEventWithItsMicrosecond) {
  DeviceOptions options;
  options.com1 = {ComDeviceChoice::Kind::fifo, (dir.path() / "key").string()};
  // Nothing is ever made at this path, so COM2 is a port that is absent for the whole test, beside
  // a COM1 that works.
  options.com2 = {ComDeviceChoice::Kind::serial, (dir.path() / "ttyUSB0").string()};
  options.audio = {AudioChoice::Kind::none, ""};
  options.trace_path = (dir.path() / "trace").string();
  std::string error;
  auto devices = open(options, error);
  ASSERT_TRUE(devices) << error;
  EXPECT_FALSE(devices->mouse_in_use());

  time = 1'000;
  devices->modem_control_write(ComPort::com1, 1);
  // Times are cut to whole microseconds and not rounded: 2,999 ns is traced as 2, and 61,234,567
  // ns below as 61234.
  time = 2'999;
  devices->tone_divisor_set(1331);
  devices->speaker_set(true);
  time = 61'234'567;
  // The escape character comes out in the trace as the four characters \x1b, so that showing the
  // file on a terminal does not clear the screen.
  devices->speaker_set(false);
  // The program's own lines, in their place among the events.
  devices->note_traced("over live cqcq\x1b[2J");
  EXPECT_EQ(devices->modem_status_read(ComPort::com1), 0);
  write_to(dir.path() / "key", "1");
  time = 70'000'000;
  EXPECT_EQ(status_once(*devices, ComPort::com1, modem_status_cts), modem_status_cts);
  // Reading the same status again adds no line. The trace holds changes, which is why the many
  // reads while polling leave a single "cts com1 1".
  EXPECT_EQ(devices->modem_status_read(ComPort::com1), modem_status_cts);
  write_to(dir.path() / "key", "0");
  time = 80'000'000;
  EXPECT_EQ(status_once(*devices, ComPort::com1, 0), 0);
  // The missing port is traced at its first read, at 80000, and not at the opening. The line about
  // the port comes before its cts line.
  EXPECT_EQ(devices->modem_status_read(ComPort::com2), modem_status_absent);
  // A write to a port that is not there is still traced. It took 0 ns because the clock stands
  // still during the call.
  devices->modem_control_write(ComPort::com2, 0);
  time = 90'000'000;
  devices->display_mode_traced(6, false);
  devices->display_mode_traced(3, true);
  devices->graphics_traced(false, 0, 0);
  devices->graphics_traced(true, 6, 13);
  devices->note_traced("over read cq cq");
  std::string finish_error;
  // The trace is read after this call and not before, so that the last lines are in the file.
  EXPECT_TRUE(devices->finish(finish_error)) << finish_error;

  EXPECT_EQ(lines_of(dir.path() / "trace"), (std::vector<std::string>{
                                                "0 audio none",
                                                "1 modem_control com1 1 took_ns 0",
                                                "2 tone_divisor 1331",
                                                "2 tone_on",
                                                "61234 tone_off",
                                                "61234 note over live cqcq\\x1b[2J",
                                                "70000 cts com1 1",
                                                "80000 cts com1 0",
                                                "80000 port com2 absent",
                                                "80000 cts com2 1",
                                                "80000 modem_control com2 0 took_ns 0",
                                                "90000 display_refused 6",
                                                "90000 display_mode 3",
                                                "90000 graphics cells",
                                                "90000 graphics sixel 6x13",
                                                "90000 note over read cq cq",
                                            }));
}

TEST_F(MachineDevicesTest, AModemControlWriteIsTracedWhenAskedForWithHowLongTheDeviceTook) {
  // A clock that moves on by 1 us at every reading: the device's call lies
  // between two of them.
  std::atomic<Nanoseconds> ticking{0};
  DeviceOptions options;
  options.com1 = {ComDeviceChoice::Kind::fifo, (dir.path() / "key").string()};
  options.audio = {AudioChoice::Kind::none, ""};
  options.trace_path = (dir.path() / "trace").string();
  std::string error;
  // Adding the step to the old value returns the new one, so no two readings are alike. The clock
  // is held by reference and is declared before the devices, so it outlives them.
  auto devices = MachineDevices::open(
      options, [&] { return ticking.fetch_add(1'000) + 1'000; }, error);
  ASSERT_TRUE(devices) << error;
  // Looking at the counter directly does not move it on, so the write's own first reading is this
  // value plus 1,000. With 3,000 here the call would be stamped 4,000 and end at 5,000, and the
  // line would read "4 modem_control com1 3 took_ns 1000".
  const Nanoseconds before = ticking.load();
  devices->modem_control_write(ComPort::com1, 3);
  std::string finish_error;
  ASSERT_TRUE(devices->finish(finish_error)) << finish_error;
  EXPECT_EQ(lines_of(dir.path() / "trace").at(1),
            std::to_string(before / 1000 + 1) + " modem_control com1 3 took_ns 1000");
}

TEST_F(MachineDevicesTest, TheMouseButtonIsTheKeyOfEveryPortThatIsTheMouse) {
  DeviceOptions options;  // both ports the mouse, by default
  options.audio = {AudioChoice::Kind::none, ""};
  std::string error;
  auto devices = open(options, error);
  ASSERT_TRUE(devices) << error;
  EXPECT_TRUE(devices->mouse_in_use());
  EXPECT_EQ(devices->modem_status_read(ComPort::com1), 0);
  // A single button serves both ports: there is one mouse, and each port that is set to it reads
  // the same state.
  devices->mouse_button_set(true);
  EXPECT_EQ(devices->modem_status_read(ComPort::com1), modem_status_cts);
  EXPECT_EQ(devices->modem_status_read(ComPort::com2), modem_status_cts);
  devices->modem_control_write(ComPort::com1, 3);  // goes nowhere
  devices->mouse_button_set(false);
  EXPECT_EQ(devices->modem_status_read(ComPort::com2), 0);
}

// The key's edges switch the tone; the program's own switches follow key
// samples, which an edge may overtake: a switch against the key's state as
// it is now (a stale sample's) must not turn the tone back.
TEST_F(MachineDevicesTest, WhileTheKeySwitchesTheToneAProgramSwitchAgainstTheKeyIsDropped) {
  DeviceOptions options;  // COM1 the mouse
  options.audio = {AudioChoice::Kind::none, ""};
  options.trace_path = (dir.path() / "trace").string();
  std::string error;
  auto devices = open(options, error);
  ASSERT_TRUE(devices) << error;
  devices->key_sidetone_set(ComPort::com1);
  time = 1'000'000;
  // The edge itself switches the tone and is traced with the port's name. The program's switch
  // after it agrees with the key and gets a second line without the name.
  devices->mouse_button_set(true);
  devices->speaker_set(true);  // the sample that saw it
  time = 2'000'000;
  devices->mouse_button_set(false);
  // The key is up by now, so switching on goes against it and leaves no line in the trace; the
  // switch off that follows agrees and is traced at 2000.
  devices->speaker_set(true);  // a sample from before the key went up
  devices->speaker_set(false);
  time = 3'000'000;
  devices->mouse_button_set(true);
  devices->speaker_set(false);  // a sample from before the key went down
  time = 4'000'000;
  devices->mouse_button_set(false);
  // From here on the key no longer decides. The switch at 5 ms goes through although the button is
  // up, which a moment earlier would have had it dropped.
  devices->key_sidetone_set(std::nullopt);
  time = 5'000'000;
  devices->speaker_set(true);  // the program's own again
  std::string finish_error;
  EXPECT_TRUE(devices->finish(finish_error)) << finish_error;
  std::vector<std::string> tones;
  for (const std::string& line : lines_of(dir.path() / "trace")) {
    // The shortened word matches tone_on and tone_off but not tone_divisor.
    if (line.find(" tone_o") != std::string::npos) tones.push_back(line);
  }
  EXPECT_EQ(tones, (std::vector<std::string>{
                       "1000 tone_on key com1",
                       "1000 tone_on",
                       "2000 tone_off key com1",
                       "2000 tone_off",
                       "3000 tone_on key com1",
                       "4000 tone_off key com1",
                       "5000 tone_on",
                   }));
}

// A trainer that comes to the key late asks when the key went down.
TEST_F(MachineDevicesTest, EachPortKeepsWhenItsKeyLastChanged) {
  DeviceOptions options;  // COM1 the mouse
  options.audio = {AudioChoice::Kind::none, ""};
  std::string error;
  auto devices = open(options, error);
  ASSERT_TRUE(devices) << error;
  EXPECT_EQ(devices->edge_time(ComPort::com1), std::nullopt) << "no edge yet";
  time = 7'000'000;
  devices->mouse_button_set(true);
  // The clock moves on without an edge: the answer must remain the 7 ms of the press and not
  // become the time of asking. The release that follows is made at 9 ms and replaces it.
  time = 9'000'000;
  EXPECT_EQ(devices->edge_time(ComPort::com1), 7'000'000);
  devices->mouse_button_set(false);
  EXPECT_EQ(devices->edge_time(ComPort::com1), 9'000'000);
  std::string finish_error;
  EXPECT_TRUE(devices->finish(finish_error)) << finish_error;
}

TEST_F(MachineDevicesTest, BothPortsOnOneFifoShareIt) {
  DeviceOptions options;
  // Bytes in a named pipe go to one reader each. Were the path opened once for each port, the
  // single "1" would reach one of them and the other would miss it, so the two ports must share
  // one line.
  options.com1 = options.com2 = {ComDeviceChoice::Kind::fifo, (dir.path() / "key").string()};
  options.audio = {AudioChoice::Kind::none, ""};
  std::string error;
  auto devices = open(options, error);
  ASSERT_TRUE(devices) << error;
  write_to(dir.path() / "key", "1");
  EXPECT_EQ(status_once(*devices, ComPort::com1, modem_status_cts), modem_status_cts);
  // No waiting is needed here: once COM1 has shown the key, the shared state is already there for
  // COM2.
  EXPECT_EQ(devices->modem_status_read(ComPort::com2), modem_status_cts);
}

TEST_F(MachineDevicesTest, AnInputDeviceThatCannotBeOpenedIsAWarningNotAnError) {
  DeviceOptions options;
  const std::string missing = (dir.path() / "event9").string();
  options.com2 = {ComDeviceChoice::Kind::input, missing};
  options.audio = {AudioChoice::Kind::none, ""};
  options.trace_path = (dir.path() / "trace").string();
  std::string error;
  auto devices = open(options, error);
  ASSERT_TRUE(devices) << error;
  EXPECT_EQ(devices->warnings(),
            std::vector<std::string>{"--com2: " + missing +
                                     " is not there: is the adapter plugged in?; it reads as a "
                                     "port that does not answer until it can be opened"});
  EXPECT_EQ(devices->modem_status_read(ComPort::com2), modem_status_absent);
  // A named pipe at the path is enough, since what counts is that it can now be opened; no key
  // event is ever written to it.
  ASSERT_EQ(::mkfifo(missing.c_str(), 0600), 0);
  time = 1'000'000;
  // The status goes from absent to 0, a port that answers with its key up. The trace marks the
  // same moment with "present" and a cts line back to 0.
  EXPECT_EQ(status_once(*devices, ComPort::com2, 0), 0) << "opened once it is there";
  std::string finish_error;
  EXPECT_TRUE(devices->finish(finish_error)) << finish_error;
  EXPECT_EQ(lines_of(dir.path() / "trace"),
            (std::vector<std::string>{"0 audio none", "0 port com2 absent", "0 cts com2 1",
                                      "1000 port com2 present", "1000 cts com2 0"}));
}

// A serial device that is not there, and one the system refuses (a device
// node of mode 0, where permissions bind): each is said at start with what
// to do, and the trace tells them apart.
TEST_F(MachineDevicesTest, ASerialDeviceMissingOrRefusedIsSaidAtStartAndTracedAsSuch) {
  const std::string missing = (dir.path() / "ttyUSB3").string();
  const std::string refused = (dir.path() / "ttyS9").string();
  // Making a device node takes a privilege that an ordinary user or a container may lack. The test
  // is skipped then, because a plain file would not be the same case.
  if (::mknod(refused.c_str(), S_IFCHR | 0000, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "no device node can be made here";
  }
  DeviceOptions options;
  options.com1 = {ComDeviceChoice::Kind::serial, missing};
  options.com2 = {ComDeviceChoice::Kind::serial, refused};
  options.audio = {AudioChoice::Kind::none, ""};
  options.trace_path = (dir.path() / "trace").string();
  const std::string absent = "; it reads as a port that does not answer until it can be opened";
  const std::vector<std::string> warnings = {
      "--com1: " + missing + " is not there: is the adapter plugged in?" + absent,
      "--com2: cannot open " + refused +
          ": Permission denied; using a serial port takes membership of the group dialout "
          "(sudo usermod -aG dialout $USER, then log in again)" +
          absent};
  // Mode 0 does not stop a process that runs with full rights, and making the node needed such
  // rights, so the opening is tried where permissions count.
  EXPECT_TRUE(testing::in_child_bound_by_permissions([&] {
    std::string error;
    auto devices = open(options, error);
    if (!devices) return false;
    EXPECT_EQ(devices->warnings(), warnings);
    const bool both_absent = devices->modem_status_read(ComPort::com1) == modem_status_absent &&
                             devices->modem_status_read(ComPort::com2) == modem_status_absent;
    std::string finish_error;
    // The body's result carries its failures out: the expectation on the warnings is folded in
    // through HasFailure, next to the two statuses. Calling finish first in the chain completes
    // the trace whatever the other values are.
    return devices->finish(finish_error) && both_absent && !::testing::Test::HasFailure();
  }));
  // The first read of each port is traced in the order of the reads. "absent" stands for the path
  // that is not there and "denied" for the one that was refused, though both ports read the same
  // status.
  EXPECT_EQ(lines_of(dir.path() / "trace"),
            (std::vector<std::string>{"0 audio none", "0 port com1 absent", "0 cts com1 1",
                                      "0 port com2 denied", "0 cts com2 1"}));
}

TEST_F(MachineDevicesTest, FilesThatCannotBeMadeAreRefusedWithTheOptionsName) {
  // The folder in between does not exist, so no file can be made at this path, whatever rights the
  // test runs with.
  const std::string missing = (dir.path() / "missing" / "file").string();
  struct Case {
    // Each row spoils one choice in options that would otherwise open, so the refusal can be put
    // down to that choice.
    std::function<void(DeviceOptions&)> set;
    std::string message_start;
  };
  const std::vector<Case> cases = {
      {[&](DeviceOptions& o) { o.trace_path = missing; }, "--trace: cannot write " + missing},
      {[&](DeviceOptions& o) {
         o.audio = {AudioChoice::Kind::wav, missing};
       },
       "--audio: cannot write " + missing},
      {[&](DeviceOptions& o) {
         o.com1 = {ComDeviceChoice::Kind::fifo, missing};
       },
       "--com1: cannot make the named pipe " + missing},
      {[&](DeviceOptions& o) {
         // Here the path does exist but is a folder: something else in the pipe's place is refused
         // and not replaced.
         o.com2 = {ComDeviceChoice::Kind::fifo, dir.str()};
       },
       "--com2: " + dir.str() + " is not a named pipe"},
  };
  for (const Case& c : cases) {
    DeviceOptions options;
    options.audio = {AudioChoice::Kind::none, ""};
    // A trace that was made before the refusal is removed with it.
    const auto made = dir.path() / "made-trace";
    options.trace_path = made.string();
    // Applied after the good trace path is set, so the row about the trace itself overwrites it.
    // In the other rows the trace could be made, and its absence at the end shows the clearing up.
    c.set(options);
    std::string error;
    EXPECT_FALSE(open(options, error));
    EXPECT_TRUE(error.starts_with(c.message_start)) << error;
    EXPECT_FALSE(std::filesystem::exists(made)) << c.message_start;
  }
}

TEST_F(MachineDevicesTest, TheWavFileHoldsTheSidetoneWithEveryEdgeAtItsSample) {
  DeviceOptions options;
  const auto wav = dir.path() / "sidetone.wav";
  options.audio = {AudioChoice::Kind::wav, wav.string()};
  std::string error;
  auto devices = open(options, error);
  ASSERT_TRUE(devices) << error;
  // A few elements keyed at times that fall between samples.
  const std::vector<std::pair<Nanoseconds, Nanoseconds>> elements = {
      {ms(100.01), ms(160.02)}, {ms(220.5), ms(400.3)}, {ms(460.7), ms(520.9)}};
  // The pitch is set before the first element, so the whole recording is searched at one
  // frequency.
  time = ms(50);
  devices->tone_divisor_set(1331);
  for (const auto& [on, off] : elements) {
    time = on;
    devices->speaker_set(true);
    time = off;
    devices->speaker_set(false);
  }
  time = ms(700);
  std::string finish_error;
  ASSERT_TRUE(devices->finish(finish_error)) << finish_error;

  const auto sound = sound_file_read(wav);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->sample_rate, 48000);
  EXPECT_EQ(sound->channels, 1);
  EXPECT_EQ(sound->format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  // The clock stood at 700 ms when the run was finished: 48,000 samples a second for 0.7 s are
  // 33,600, including the silence after the last element.
  EXPECT_EQ(sound->samples.size(), 48000u * 7 / 10) << "the whole run, to its end";
  const auto edges = tone_edges(sound->samples, 48000, tone_frequency_hz(1331), 0.5);
  // Two edges for each element. This has to stop the test when it fails, as the loop below indexes
  // the list without checking.
  ASSERT_EQ(edges.size(), 2 * elements.size());
  // Every edge lies at the sample nearest its event's time (the half-level
  // point of its ramp a constant half edge later).
  const double half_edge = 48000 * sidetone_edge_seconds / 2 - 1;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    // Nanoseconds times 48e-6 are samples at 48 kHz: 100.01 ms is 4800.48, so the nearest sample
    // is 4800. Rounding can be off by half a sample at most, and the limit of 0.55 leaves a little
    // for the measuring.
    EXPECT_NEAR(edges[2 * i].sample - half_edge, static_cast<double>(elements[i].first) * 48e-6,
                0.55)
        << i;
    EXPECT_NEAR(edges[2 * i + 1].sample - half_edge,
                static_cast<double>(elements[i].second) * 48e-6, 0.55)
        << i;
    EXPECT_TRUE(edges[2 * i].rising);
  }
}

// The signals scheduled ahead go into the same file as the sidetone, mixed:
// two stations at their pitches and the band noise beside the keyed tone.
Nanoseconds monotonic_now() {
  // The steady clock is not moved by changes to the system's time. Its starting point means
  // nothing by itself, so the tests subtract a first reading to let their time start near 0.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The file grows while the program runs, a moment behind the clock, and
// can be read meanwhile (the trainers' end-to-end tests listen to it).
TEST_F(MachineDevicesTest, TheWavFileIsWrittenAsTheRunGoesOn) {
  DeviceOptions options;
  const auto wav = dir.path() / "growing.wav";
  options.audio = {AudioChoice::Kind::wav, wav.string()};
  std::string error;
  // This clock is the real one, as the sink's own is.
  const Nanoseconds origin = monotonic_now();
  auto devices = MachineDevices::open(
      options, [origin] { return monotonic_now() - origin; }, error);
  ASSERT_TRUE(devices) << error;
  devices->tone_divisor_set(1331);
  // Both readings are taken just before their switch, so the difference between them is the length
  // of the tone, whatever the delay before it reaches the file.
  const Nanoseconds on = monotonic_now() - origin;
  devices->speaker_set(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const Nanoseconds off = monotonic_now() - origin;
  devices->speaker_set(false);
  std::optional<testkit::SoundFile> sound;
  // Waits up to five seconds for more than half a second of sound, 24,000 samples. A reading may
  // give no sound at all at first, which counts as not yet.
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sound = sound_file_read(wav.string());
    if (sound && sound->samples.size() > 48000 / 2) break;
  }
  ASSERT_TRUE(sound) << "readable while it is written";
  ASSERT_GT(sound->samples.size(), 48000u / 2);
  const auto edges = tone_edges(sound->samples, 48000, tone_frequency_hz(1331), 0.5);
  ASSERT_EQ(edges.size(), 2u);
  // The length is compared and not the positions. 48 samples are 1 ms, which allows for the time
  // between reading the clock and the switch.
  EXPECT_NEAR(edges[1].sample - edges[0].sample, static_cast<double>(off - on) * 48e-6, 48)
      << "the tone as long as it was on";
  // Finishing comes after the checks on purpose: the file had to be readable before it was closed.
  std::string finish_error;
  EXPECT_TRUE(devices->finish(finish_error)) << finish_error;
}

TEST_F(MachineDevicesTest, TheWavFileMixesScheduledSignalsAndNoiseWithTheSidetone) {
  DeviceOptions options;
  const auto wav = dir.path() / "mix.wav";
  options.audio = {AudioChoice::Kind::wav, wav.string()};
  std::string error;
  auto devices = open(options, error);
  ASSERT_TRUE(devices) << error;
  EXPECT_EQ(devices->sound_output(), SoundOutput::file);
  KeyedSignal low;
  low.start = ms(300);
  // Marks count from the signal's start, as pairs of on and off. With the start at 300 ms they
  // sound from 300 to 400 and from 500 to 800 ms.
  low.marks = {{0, ms(100)}, {ms(200), ms(500)}};
  low.frequency_hz = 600;
  // A copy, so the rhythm is the same. Starting at 850.01 ms, its last mark ends at 1350.01 ms,
  // before the noise begins at 1400.
  KeyedSignal high = low;
  high.start = ms(850.01);  // after the low one (mixing itself is the mixer's test)
  high.frequency_hz = 1200;
  high.level_db = -6;
  time = ms(10);
  devices->tone_divisor_set(1331);
  // Both are handed over while the clock shows 10 ms, far ahead of their start; each must wait for
  // its own time and not begin at the call.
  devices->signal_schedule(low);
  devices->signal_schedule(high);
  time = ms(100);
  devices->speaker_set(true);
  time = ms(200);
  devices->speaker_set(false);
  time = ms(1400);
  devices->band_noise_set(-30.0);
  time = ms(1900);
  devices->band_noise_set(std::nullopt);
  time = ms(2000);
  std::string finish_error;
  ASSERT_TRUE(devices->finish(finish_error)) << finish_error;

  const auto sound = sound_file_read(wav.string());
  ASSERT_TRUE(sound);
  const double half_edge = 48000 * sidetone_edge_seconds / 2 - 1;
  // The sidetone alone, before the stations (whose pitches would leak into
  // this simple reading).
  const auto side = tone_edges(std::span<const float>(sound->samples.data(), 280 * 48), 48000,
                               tone_frequency_hz(1331), 0.5);
  ASSERT_EQ(side.size(), 2u);
  EXPECT_NEAR(side[0].sample - half_edge, 4800, 0.55);
  const auto low_edges = tone_edges(sound->samples, 48000, 600, 0.5);
  ASSERT_EQ(low_edges.size(), 4u);
  EXPECT_NEAR(low_edges[0].sample - half_edge, 300 * 48, 0.55);
  EXPECT_NEAR(low_edges[3].sample - half_edge, 800 * 48, 0.55);
  // 840 ms lies in the gap between the end of the low signal at 800 and the start of the high one
  // at 850.01. Positions found in this part count from here, so the offset is added back below.
  const std::size_t from = 840 * 48;  // after the low one
  // An edge is measured at half of the tone's own level. At -6 dB the amplitude is about 0.501, so
  // the threshold drops from 0.5 to about 0.25; with 0.5 the tone would hardly reach it.
  const auto high_edges = tone_edges(std::span<const float>(sound->samples).subspan(from), 48000,
                                     1200, 0.5 * std::pow(10, -6.0 / 20));
  ASSERT_EQ(high_edges.size(), 4u);
  EXPECT_NEAR(high_edges[0].sample + static_cast<double>(from) - half_edge, 850.01 * 48, 0.55);
  // The noise, between 1.4 s and 1.9 s only.
  const auto loudness = [&](double from_s, double to_s) {
    double peak = 0;
    for (auto n = static_cast<std::size_t>(from_s * 48000); static_cast<double>(n) < to_s * 48000;
         ++n) {
      peak = std::max<double>(peak, std::abs(sound->samples[n]));
    }
    return peak;
  };
  // Exactly zero, and not merely quiet: the last mark has ended and the noise has not begun, so
  // nothing may be left over in the mix.
  EXPECT_EQ(loudness(1.36, 1.39), 0.0);
  EXPECT_GT(loudness(1.45, 1.85), 0.005);
  // A level of -30 dB is an amplitude factor of about 0.032. The peak of noise varies, so it is
  // held between two wide bounds, 0.005 and 0.1.
  EXPECT_LT(loudness(1.45, 1.85), 0.1);
  // The window opens 30 ms after the noise is switched off, which leaves it time to fade before
  // silence is asked for.
  EXPECT_EQ(loudness(1.93, 2.0), 0.0);
}

// A device named in --audio device:NAME is the one that plays: here one of
// two null outputs of ALSA, neither of them the default; one that is not
// there is refused at once.
TEST_F(MachineDevicesTest, ANamedSoundDevicePlaysAndAMissingOneIsRefused) {
  const auto config = dir.path() / "asound.conf";
  // The default is set to a card number that a machine is not expected to have, so falling back to
  // it would not pass for the named device. The stream is a temporary and closes at once, so the
  // file is complete before the sound library reads it.
  std::ofstream(config) << "pcm.!default { type hw card 99 }\npcm.beeplo_null { type null }\n"
                           "pcm.beeplo_other { type null }\n";
  ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  ::setenv("JACK_NO_START_SERVER", "1", 1);
  // Clears the settings also when an assertion leaves the test early, so later tests find the
  // system's own sound setup. Declared before the devices, it runs after they are gone.
  struct Unset {
    ~Unset() {
      ::unsetenv("ALSA_CONFIG_PATH");
      ::unsetenv("JACK_NO_START_SERVER");
    }
  } unset;
  std::vector<SoundDevice> found;
  std::string error;
  ASSERT_TRUE(sound_devices_find(found, error)) << error;
  const auto named = sound_device_choose(found, "beeplo_null", error);
  ASSERT_TRUE(named) << error << "\n" << sound_devices_text(found);

  DeviceOptions options;
  options.trace_path = (dir.path() / "trace").string();
  // The device is found by its name but passed on by its number, so this also covers the number as
  // a way to name it.
  options.audio = {AudioChoice::Kind::device, std::to_string(named->index)};
  const Nanoseconds start = monotonic_now();
  auto devices = MachineDevices::open(
      options, [start] { return monotonic_now() - start; }, error);
  ASSERT_TRUE(devices) << error;
  devices->sound_start();
  bool playing = false;
  // Polls for up to ten seconds, as the output starts on its own time; the trace line with the
  // latency is the sign that it plays.
  for (int i = 0; i < 500 && !playing; ++i) {
    devices->tone_divisor_set(1331);
    const auto lines = lines_of(dir.path() / "trace");
    playing = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find(" audio playing latency_us ") != l.npos;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::string finish_error;
  // Finishing comes before the verdict on playing, so the devices are ended in order whichever way
  // the wait went.
  EXPECT_TRUE(devices->finish(finish_error)) << finish_error;
  EXPECT_TRUE(playing) << "the named device did not play";

  options.audio = {AudioChoice::Kind::device, "beeplo_missing"};
  // The refusal comes from the opening itself, before any sound is started, so a clock that stands
  // still is enough.
  EXPECT_FALSE(MachineDevices::open(
      options, [] { return Nanoseconds{0}; }, error));
  EXPECT_EQ(error,
            "--audio: no sound output device \"beeplo_missing\"; beeplo --list-devices lists them");
}

// The sound library's own chatter stays off standard error; whether the
// output played is told in the trace, and a run that had no sound gets a
// notice for the end of the run, with what to do.
TEST_F(MachineDevicesTest, TheDefaultOutputStartsAsideAndKeepsStandardErrorClean) {
  DeviceOptions options;
  std::string notice;
  options.trace_path = (dir.path() / "trace").string();
  const auto errors = dir.path() / "stderr";
  // Text still held in the buffer belongs to what ran before and must go to the real standard
  // error, not into the captured file. The flush after the block does the same in the other
  // direction.
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  const int capture = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(capture, 0);
  ::dup2(capture, STDERR_FILENO);
  ::close(capture);
  {
    std::string error;
    const Nanoseconds start = monotonic_now();
    // The devices live in this inner block so that they are destroyed while the capture is still
    // on; anything said during their closing counts as well.
    auto devices = MachineDevices::open(
        options, [start] { return monotonic_now() - start; }, error);
    ASSERT_TRUE(devices) << error;
    devices->sound_start();
    // Keys the tone at once, without waiting for the output to be ready: the calls must work while
    // it is still starting.
    for (int i = 0; i < 10; ++i) {
      devices->tone_divisor_set(1331);
      devices->speaker_set(true);
      devices->speaker_set(false);
    }
    // Wait for the outcome to be traced (no sound device: at once; a card:
    // after its first buffers).
    for (int i = 0; i < 500; ++i) {
      // Either outcome ends the wait, since both lines contain the word looked for. Without one
      // the loop gives up after ten seconds, and the check on the trace below fails.
      const auto lines = lines_of(dir.path() / "trace");
      if (std::any_of(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.find(" audio ") != l.npos; })) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string finish_error;
    EXPECT_TRUE(devices->finish(finish_error));
    // Asked for after finish, when the outcome is settled, and copied out of the block because the
    // devices end with it.
    notice = devices->sound_notice();
  }
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::ifstream written(errors);
  const std::string written_text{std::istreambuf_iterator<char>(written), {}};
  EXPECT_EQ(written_text, "");
  const auto lines = lines_of(dir.path() / "trace");
  const bool told = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.ends_with(" audio unavailable") || l.find(" audio playing latency_us ") != l.npos;
  });
  EXPECT_TRUE(told);
  const bool unavailable = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.ends_with(" audio unavailable");
  });
  // The notice and the trace must agree in both directions: a notice when the output was
  // unavailable, none when it played. The test thus passes with and without a sound card.
  EXPECT_EQ(notice.empty(), !unavailable) << notice;
  if (unavailable) {
    EXPECT_EQ(notice,
              "no sound: the system's sound output could not be played, so the run was silent "
              "(see that a sound device is there: pactl info, aplay -l; or write the sound to a "
              "file with --audio wav:FILE)");
  }
}

}  // namespace
}  // namespace beeplo::platform
