/*
 * Exercises the devices that stand behind a serial port: a key on a named pipe, on a Linux input
 * device or on a serial adapter, and a paddle with its keyer. The tests mostly drive a device by
 * hand, in the order the drain uses: write input, let the device take it, wake it when it asks,
 * then read the modem status, where CTS means key down. The KeyLineDrain tests let a background
 * thread do that work and poll for the outcome. Pipes, fake serial calls and a virtual input
 * device replace hardware, so unplugging can be played through.
 */
#include "platform/linux/com_devices.h"

#include <fcntl.h>
#include <linux/uinput.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include "platform/linux/key_line_drain.h"
#include "platform/linux/precise_wait.h"
#include "support/program_test.h"

namespace beeplo::platform {
namespace {

using beeplo::testing::file_bytes;
using beeplo::testing::file_write;
using beeplo::testing::ms;
using beeplo::testing::TempDir;

// Opening without blocking makes a missing reader an error (ENXIO) instead of a hang, so the
// device under test must have the pipe open already. The bytes must fit in the pipe's free space,
// as a short write fails the check. A failed ASSERT leaves only this helper, and the calling test
// runs on.
void write_to(const std::filesystem::path& fifo, const std::string& bytes) {
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

TEST(FifoKey, MakesThePipeAndReadsOnesAndZerosAsTheKey) {
  TempDir dir;
  const auto path = dir.path() / "key";
  std::string error;
  auto key = FifoKey::open(path.string(), error);
  ASSERT_TRUE(key) << error;
  struct stat info {};
  // The path did not exist before the open, so finding a pipe here shows that the open itself made
  // it.
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_GE(key->input_descriptor(), 0) << "it is drained";
  // The pipe is empty here; the take has to come back at once instead of waiting for a writer.
  key->input_take();
  EXPECT_EQ(key->modem_status_read(0), 0) << "nothing written yet: key up";

  // What the key line drain does: take what came in; a sample reads the
  // state the last byte left.
  write_to(path, "1");  // the writer is gone again before the read
  // A reading does not look into the pipe itself; the byte counts only once input_take has run.
  EXPECT_EQ(key->modem_status_read(0), 0) << "not taken yet";
  key->input_take();
  EXPECT_EQ(key->modem_status_read(0), modem_status_cts);
  // No byte is left and no writer has the pipe open. Neither may be taken for key up, or a script
  // that writes one byte and exits could not hold the key down.
  key->input_take();
  EXPECT_EQ(key->modem_status_read(0), modem_status_cts) << "the key stays down";
  write_to(path, "x\n ");
  key->input_take();
  EXPECT_EQ(key->modem_status_read(0), modem_status_cts) << "other bytes change nothing";
  write_to(path, "0");
  key->input_take();
  EXPECT_EQ(key->modem_status_read(0), 0);
  // Three edges in one read: each state is held until a reading has
  // returned it (the drain looks again when the device asks it to).
  write_to(path, "0101");
  // The key is up and that state has been read, so the first 0 is no edge. The edges left are 1,
  // 0, 1, which the readings below return as CTS, 0, CTS, with a wake between them to move on.
  key->input_take();
  EXPECT_EQ(key->modem_status_read(0), modem_status_cts);
  ASSERT_TRUE(key->wake_time()) << "the rest waits for a reading";
  key->wake(monotonic_ns());
  EXPECT_EQ(key->modem_status_read(0), 0);
  key->wake(monotonic_ns());
  EXPECT_EQ(key->modem_status_read(0), modem_status_cts);
  EXPECT_FALSE(key->wake_time()) << "nothing left";
  // Nobody reading, a state is held for a while only.
  write_to(path, "01");
  key->input_take();
  // The key was down, so "01" first opens it, and that state is held for a reading that never
  // comes. A wake given a time held_longest ahead moves on to the 1 without one, so the reading
  // below finds the key down and the 0 is never seen.
  key->wake(monotonic_ns() + FifoKey::held_longest);
  EXPECT_EQ(key->modem_status_read(0), modem_status_cts);
  // The key is already down and read as such, so the 10000 ones make no edge and only the final 0
  // counts. Had the take stopped after one buffer, the key would still read down.
  write_to(path, std::string(10000, '1') + "0");
  key->input_take();
  EXPECT_EQ(key->modem_status_read(0), 0) << "more than one read's worth";
  key->modem_control_write(3, 0);  // goes nowhere, harms nothing
}

// Waits up to five seconds for a condition (it is a thread's work).
template <typename F>
bool eventually(F condition) {
  // 5000 sleeps of one millisecond; a loaded machine oversleeps, so the real limit can be longer.
  for (int i = 0; i < 5000; ++i) {
    if (condition()) return true;
    ::usleep(1000);
  }
  // One more look after the last sleep, so that a condition met during it still counts.
  return condition();
}

// The drain may come to the pipe late (a loaded machine) and take a mark
// together with its end, or a space with its end, in one read: the reader
// still sees each edge, in order.
TEST(KeyLineDrain, EdgesTakenInOneReadAreEachSeenByTheReader) {
  struct Case {
    const char* before;
    const char* written;  // in one write
    std::vector<std::uint8_t> seen;
  };
  const std::uint8_t cts = modem_status_cts;
  // The first case starts with the key up and writes "10", so the reader must see CTS and then 0,
  // even if both bytes come in one read. The last case puts bytes that mean nothing between the
  // two edges, which must neither add an edge nor hide one.
  for (const Case& c : {Case{"0", "10", {cts, 0}}, Case{"1", "01", {0, cts}},
                        Case{"0", "1010", {cts, 0, cts, 0}}, Case{"0", "1x\n0", {cts, 0}}}) {
    TempDir dir;
    const auto path = dir.path() / "key";
    std::string error;
    std::shared_ptr<ComDevice> key = FifoKey::open(path.string(), error);
    ASSERT_TRUE(key) << error;
    // Declared after the key and the folder, so it is destroyed before them at the end of each
    // round.
    const KeyLineDrain drain({key});
    write_to(path, c.before);
    const std::uint8_t start = c.before[0] == '1' ? cts : 0;
    // The starting state has to be seen before the edges are written, or it would show up among
    // them. For "0" this holds at once, maybe before the byte is taken, which does no harm: a 0 on
    // an open key is no edge.
    ASSERT_TRUE(eventually([&] { return key->modem_status_read(0) == start; }));
    write_to(path, c.written);
    std::vector<std::uint8_t> seen;
    std::uint8_t last = start;
    // 20000 looks, 250 microseconds apart, give at least five seconds. The loop ends as soon as as
    // many changes as expected have come in.
    for (int i = 0; i < 20000 && seen.size() < c.seen.size(); ++i) {
      // Only a change against the last reading is recorded, so a state read many times over counts
      // once.
      if (const std::uint8_t s = key->modem_status_read(0); s != last) seen.push_back(last = s);
      ::usleep(250);
    }
    EXPECT_EQ(seen, c.seen) << "written " << c.written << " after " << c.before;
  }
}

TEST(KeyLineDrain, TakesWhatComesInAllTheTimeSoNoWriterBlocksAndOnlyTheLatestStateIsLeft) {
  TempDir dir;
  const auto path = dir.path() / "key";
  std::string error;
  std::shared_ptr<ComDevice> key = FifoKey::open(path.string(), error);
  ASSERT_TRUE(key) << error;
  std::shared_ptr<ComDevice> mouse = std::make_shared<TerminalKey>();
  // The same key twice, a device of another kind and a null pointer: the list may hold them all,
  // and the key must work as if it were there alone.
  const KeyLineDrain drain({key, key, mouse, nullptr});

  // Far more than a pipe holds, written blocking, as a script would: the
  // drain takes it while nobody samples the key.
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  // 100000 times "10" and a final "1" make 200001 bytes, about three times the 65536 a Linux pipe
  // holds by default, and end with the key down. If nothing emptied the pipe, the write below
  // would never return.
  const std::string keying = [] {
    std::string s;
    for (int i = 0; i < 100000; ++i) s += "10";
    return s + "1";
  }();
  ASSERT_EQ(::write(fd, keying.data(), keying.size()), static_cast<ssize_t>(keying.size()));
  EXPECT_TRUE(eventually([&] { return key->modem_status_read(0) == modem_status_cts; }));
  ASSERT_EQ(::write(fd, "0", 1), 1);
  EXPECT_TRUE(eventually([&] { return key->modem_status_read(0) == 0; }))
      << "the latest state, not a queue of all the old edges";
  ::close(fd);
}

// The named pipe stands for an adapter that is unplugged and plugged in
// again: removed, or another file in its place, it reads as a port that
// does not answer; a pipe made there again is opened, with the key up.
TEST(FifoKey, RemovedItReadsAbsentAndAPipeMadeAgainIsTakenUp) {
  TempDir dir;
  const auto path = dir.path() / "key";
  std::string error;
  auto key = FifoKey::open(path.string(), error);
  ASSERT_TRUE(key) << error;
  write_to(path, "1");
  key->input_take();
  ASSERT_EQ(key->modem_status_read(0), modem_status_cts);

  key->input_check();
  EXPECT_EQ(key->modem_status_read(0), modem_status_cts) << "still there";
  // Removing the name does not close the pipe the key has open, so the descriptor alone would show
  // nothing; the check has to look at the path.
  std::filesystem::remove(path);
  key->input_check();
  EXPECT_EQ(key->modem_status_read(0), modem_status_absent);
  // With no descriptor there is nothing for a poll to wait on; from here input_retry is the way
  // back.
  EXPECT_LT(key->input_descriptor(), 0);
  // Unlike FifoKey::open, a retry opens what is there but makes nothing, so a removed pipe stays
  // removed.
  key->input_retry();
  EXPECT_EQ(key->modem_status_read(0), modem_status_absent) << "not made again by the program";
  EXPECT_FALSE(std::filesystem::exists(path));

  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  key->input_retry();
  // The key was down when the pipe went away. That state must not survive the gap, or the key
  // would be stuck down until the next 0.
  EXPECT_EQ(key->modem_status_read(0), 0) << "back, with the key up";
  write_to(path, "1");
  key->input_take();
  EXPECT_EQ(key->modem_status_read(0), modem_status_cts);

  // Another pipe of the same name is another adapter; a file is none.
  std::filesystem::remove(path);
  // The name exists again before the check runs, so its mere existence proves nothing; the key has
  // to tell this pipe from the one it still holds open.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  key->input_check();
  EXPECT_EQ(key->modem_status_read(0), modem_status_absent) << "the old pipe is let go";
  key->input_retry();
  EXPECT_EQ(key->modem_status_read(0), 0);
  std::filesystem::remove(path);
  // The file holds a 1, which would read as key down if it were opened like a pipe.
  file_write(path, {'1'});
  // The check lets go of the removed pipe, then the retry finds a plain file and refuses it. Both
  // calls are needed, as the key still had the pipe open.
  key->input_check();
  key->input_retry();
  EXPECT_EQ(key->modem_status_read(0), modem_status_absent);
}

// The drain sleeps while the pipe stays: the pipe's folder is watched, and
// only its own name going or coming says to look; a folder moved away
// loses the watch (the drain then looks a few times a second).
TEST(FifoKey, OnlyItsOwnNameGoingOrComingInItsFolderSaysToLook) {
  TempDir dir;
  const auto path = dir.path() / "key";
  std::string error;
  auto key = FifoKey::open(path.string(), error);
  ASSERT_TRUE(key) << error;
  ASSERT_GE(key->watch_descriptor(), 0);
  EXPECT_FALSE(key->watch_take()) << "nothing happened";
  // A file made, renamed and removed in the watched folder, then a byte written to the pipe:
  // events that a watch on the whole folder could report, yet none of them is the key's name going
  // or coming.
  file_write(dir.path() / "trace", {'x'});
  std::filesystem::rename(dir.path() / "trace", dir.path() / "trace.1");
  std::filesystem::remove(dir.path() / "trace.1");
  write_to(path, "1");
  EXPECT_FALSE(key->watch_take()) << "other names, and the key itself";

  struct Step {
    const char* what;
    std::function<void()> change;
    std::uint8_t status;  // after the look it asked for
  };
  const auto other = dir.path() / "other";
  // The steps run in this order on one key, each starting from what the one before left. A pipe
  // that is renamed still exists, but not under the key's name, so it counts as gone. When a pipe
  // comes back, the key starts up, hence status 0.
  const Step steps[] = {
      {"removed", [&] { std::filesystem::remove(path); }, modem_status_absent},
      {"made again", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, 0},
      {"moved away", [&] { std::filesystem::rename(path, other); }, modem_status_absent},
      {"moved back", [&] { std::filesystem::rename(other, path); }, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    EXPECT_TRUE(key->watch_take());
    // A key without a descriptor is tried again; one that is open is checked for still being the
    // pipe at its path. So "removed" goes through input_check, and "made again" after it through
    // input_retry.
    if (key->input_descriptor() < 0) {
      key->input_retry();
    } else {
      key->input_check();
    }
    EXPECT_EQ(key->modem_status_read(0), step.status);
    EXPECT_GE(key->watch_descriptor(), 0);
  }

  const auto moved = dir.path().string() + ".moved";
  // An inotify watch stays with the folder itself, not with its path, so after the move it would
  // report on a place where the key's path no longer leads.
  std::filesystem::rename(dir.path(), moved);
  EXPECT_TRUE(key->watch_take());
  EXPECT_LT(key->watch_descriptor(), 0) << "the folder moved: looked at a few times a second";
  // Put back so that the folder is under the name dir knows when dir is destroyed.
  std::filesystem::rename(moved, dir.path());
}

TEST(KeyLineDrain, AFifoKeyRemovedReadsAbsentWithinASecondAndWorksWhenMadeAgain) {
  TempDir dir;
  const auto path = dir.path() / "key";
  std::string error;
  std::shared_ptr<ComDevice> key = FifoKey::open(path.string(), error);
  ASSERT_TRUE(key) << error;
  const KeyLineDrain drain({key, nullptr});
  write_to(path, "1");
  // Seeing the key down first makes sure the pipe was in use when it is removed below.
  EXPECT_TRUE(eventually([&] { return key->modem_status_read(0) == modem_status_cts; }));
  std::filesystem::remove(path);
  EXPECT_TRUE(eventually([&] { return key->modem_status_read(0) == modem_status_absent; }));
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Key up shows that the drain has opened the new pipe. Without this wait, write_to could find no
  // reader and fail.
  EXPECT_TRUE(eventually([&] { return key->modem_status_read(0) == 0; }));
  write_to(path, "1");
  EXPECT_TRUE(eventually([&] { return key->modem_status_read(0) == modem_status_cts; }));
}

// ---- The input event device, its file a named pipe of recorded events.

input_event event(std::uint16_t type, std::uint16_t code, std::int32_t value) {
  input_event e{};
  e.type = type;
  e.code = code;
  e.value = value;
  return e;
}
// The value of an EV_KEY event tells what happened: 1 is a press, 2 an auto-repeat, 0 a release.
input_event press(std::uint16_t code) { return event(EV_KEY, code, 1); }
input_event repeat(std::uint16_t code) { return event(EV_KEY, code, 2); }
input_event release(std::uint16_t code) { return event(EV_KEY, code, 0); }
// SYN_REPORT closes a group of events that belong together.
const input_event report = event(EV_SYN, SYN_REPORT, 0);
// The kernel sends SYN_DROPPED when a reader was too slow and events were lost; what follows, up
// to the next SYN_REPORT, is to be ignored.
const input_event dropped = event(EV_SYN, SYN_DROPPED, 0);

// Reading an event device yields these structures as raw bytes in the machine's own layout, so a
// pipe filled with them can stand in for one.
std::string bytes_of(const std::vector<input_event>& events) {
  return {reinterpret_cast<const char*>(events.data()), events.size() * sizeof(input_event)};
}

TEST(InputKey, RecordedEventStreamsGiveTheKeyLine) {
  struct Step {
    std::vector<input_event> events;  // written at once, then taken
    std::uint8_t status;
  };
  struct Case {
    const char* name;
    // Without a value, every key of the device keys.
    std::optional<std::uint32_t> key;
    std::vector<Step> steps;
  };
  constexpr std::uint8_t down = modem_status_cts;
  // With any key allowed, the line stays down until the last pressed key is let go: left down,
  // right down, left up is still down, right up opens it. After lost events the key keeps its
  // state until the report, then goes up even if the last lost event was a press, since what was
  // really held is unknown. Unlike FifoKey, a press and release in one read are not played back
  // one by one; a reading gets the state they left.
  const std::vector<Case> cases = {
      {"a press closes the key, its release opens it",
       KEY_LEFTCTRL,
       {{{event(EV_MSC, MSC_SCAN, 0x700e0), press(KEY_LEFTCTRL), report}, down},
        {{event(EV_MSC, MSC_SCAN, 0x700e0), release(KEY_LEFTCTRL), report}, 0}}},
      {"auto-repeat changes nothing",
       KEY_RIGHTBRACE,
       {{{press(KEY_RIGHTBRACE), report}, down},
        {{repeat(KEY_RIGHTBRACE), report, repeat(KEY_RIGHTBRACE), report}, down},
        {{release(KEY_RIGHTBRACE), report}, 0},
        {{repeat(KEY_RIGHTBRACE), report}, 0}}},
      {"other keys of the device do not key",
       KEY_LEFTCTRL,
       {{{press(KEY_A), report}, 0},
        {{press(KEY_LEFTCTRL), report, release(KEY_A), report}, down},
        {{press(KEY_RIGHTCTRL), release(KEY_LEFTCTRL), report}, 0},
        {{event(EV_LED, LED_CAPSL, 1), report}, 0}}},
      {"a press and its release in one read leave the key open",
       KEY_SPACE,
       {{{press(KEY_SPACE), report, release(KEY_SPACE), report}, 0}}},
      {"any key of the device; two levers read as a straight key",
       std::nullopt,
       {{{press(KEY_LEFTCTRL), report}, down},
        {{press(KEY_RIGHTCTRL), report}, down},
        {{release(KEY_LEFTCTRL), report}, down},
        {{release(KEY_RIGHTCTRL), report}, 0},
        {{press(KEY_LEFTBRACE), report}, down},
        {{release(KEY_LEFTBRACE), report}, 0}}},
      {"lost events: nothing counts until the next report, the key is up after it",
       KEY_LEFTCTRL,
       {{{press(KEY_LEFTCTRL), report}, down},
        {{dropped, release(KEY_LEFTCTRL), press(KEY_LEFTCTRL)}, down},
        {{report}, 0},
        {{press(KEY_LEFTCTRL), report}, down}}},
      {"a press after the lost stretch in the same read",
       KEY_LEFTCTRL,
       {{{press(KEY_LEFTCTRL), dropped, release(KEY_LEFTCTRL), report, press(KEY_LEFTCTRL), report},
         down}}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto path = dir.path() / "event";
    // An InputKey opens what is there, so the test makes the pipe first.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    std::string problem;
    InputKey key(path.string(), c.key, problem);
    EXPECT_EQ(problem, "") << c.name;
    EXPECT_TRUE(key.drained());
    ASSERT_GE(key.input_descriptor(), 0) << c.name;
    EXPECT_EQ(key.modem_status_read(0), 0) << c.name << ": open, key up";
    // One key goes through the steps in order, so each status depends on the steps before it as
    // well.
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      write_to(path, bytes_of(c.steps[i].events));
      key.input_take();
      EXPECT_EQ(key.modem_status_read(0), c.steps[i].status) << c.name << ", step " << i;
    }
    key.modem_control_write(3, 0);  // goes nowhere
  }
}

TEST(InputKey, ARecordSplitBetweenReadsCountsWhenItIsWhole) {
  TempDir dir;
  const auto path = dir.path() / "event";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  std::string problem;
  InputKey key(path.string(), KEY_SPACE, problem);
  const std::string records = bytes_of({press(KEY_SPACE), report});
  // Ten bytes end inside the first record, which is 24 bytes long on a 64-bit system. The take
  // must keep them and join them to the rest; dropping them would shift every later record out of
  // place.
  write_to(path, records.substr(0, 10));
  key.input_take();
  EXPECT_EQ(key.modem_status_read(0), 0);
  write_to(path, records.substr(10));
  key.input_take();
  EXPECT_EQ(key.modem_status_read(0), modem_status_cts);
  // A writer that goes away does not end the pipe: the key stays as it is.
  key.input_take();
  EXPECT_EQ(key.modem_status_read(0), modem_status_cts);
  EXPECT_GE(key.input_descriptor(), 0);
}

TEST(InputKey, ADeviceThatCannotBeOpenedReadsAbsentSaysWhyAndIsOpenedWhenItComesBack) {
  TempDir dir;
  const auto path = dir.path() / "event";
  std::string problem;
  // The constructor reports the trouble through problem and still leaves a usable key that reads
  // absent, so it can be handed to the drain and come alive later.
  std::shared_ptr<ComDevice> key = std::make_shared<InputKey>(path.string(), KEY_SPACE, problem);
  EXPECT_EQ(problem, path.string() + " is not there: is the adapter plugged in?");
  EXPECT_EQ(key->modem_status_read(0), modem_status_absent);
  EXPECT_EQ(key->input_descriptor(), -1);
  EXPECT_TRUE(key->drained()) << "the drain opens it when it comes";

  const KeyLineDrain drain({key});
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);  // plugged in
  // A 0 instead of absent means that the drain has opened the pipe, so write_to below finds a
  // reader.
  EXPECT_TRUE(eventually([&] { return key->modem_status_read(0) == 0; }));
  write_to(path, bytes_of({press(KEY_SPACE), report}));
  EXPECT_TRUE(eventually([&] { return key->modem_status_read(0) == modem_status_cts; }));
}

TEST(InputKey, OnlyAnInputDeviceOrAPipeIsOpened) {
  TempDir dir;
  const auto file = dir.path() / "file";
  file_write(file, {1, 2, 3});
  // /dev/null is a character device, as event devices are, so that alone must not be enough; the
  // folder and the plain file must be refused too.
  for (const std::string& path : {file.string(), dir.str(), std::string("/dev/null")}) {
    std::string problem;
    InputKey key(path, std::nullopt, problem);
    EXPECT_EQ(problem, path + " is not an input event device (such as /dev/input/event5)");
    EXPECT_EQ(key.modem_status_read(0), modem_status_absent) << path;
  }
  EXPECT_EQ(file_bytes(file), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(InputKey, TheMessageNamesTheUsualCauseOfADeviceThatCannotBeRead) {
  // Tests run as root, which opens any device: the message is built alone.
  const std::string path = "/dev/input/by-id/usb-Key_Adapter-event-kbd";
  EXPECT_EQ(input_open_problem(path, EACCES),
            "cannot open " + path +
                ": Permission denied; reading an input device takes membership of the group "
                "input (or a udev rule that gives the user access to it)");
  // EBUSY is what the kernel answers when another reader has already grabbed the device.
  EXPECT_EQ(input_open_problem(path, EBUSY), path + " is held by another program");
}

// Through a virtual input device, where the machine has /dev/uinput.
TEST(InputKey, AVirtualDeviceIsGrabbedKeysAndReadsAbsentWhenItGoesAway) {
  const int uinput = ::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (uinput < 0) GTEST_SKIP() << "no /dev/uinput on this machine";
  // Event types and keys have to be declared before UI_DEV_CREATE, because the kernel drops events
  // a device did not announce. KEY_A is declared so that its events below really reach the key.
  ASSERT_EQ(::ioctl(uinput, UI_SET_EVBIT, EV_KEY), 0);
  ASSERT_EQ(::ioctl(uinput, UI_SET_KEYBIT, KEY_LEFTCTRL), 0);
  ASSERT_EQ(::ioctl(uinput, UI_SET_KEYBIT, KEY_A), 0);
  uinput_setup setup{};
  setup.id.bustype = BUS_USB;
  std::snprintf(setup.name, sizeof setup.name, "beeplo test key adapter");
  ASSERT_EQ(::ioctl(uinput, UI_DEV_SETUP, &setup), 0);
  ASSERT_EQ(::ioctl(uinput, UI_DEV_CREATE), 0);
  std::array<char, 64> name{};
  // Works only after UI_DEV_CREATE; it gives the inputN name under which sysfs lists the device.
  ASSERT_GE(::ioctl(uinput, UI_GET_SYSNAME(name.size()), name.data()), 0);
  // Its event device, /sys/devices/virtual/input/inputN/eventM, gets a node
  // of its own here (a /dev without devtmpfs has none).
  std::string numbers;
  const auto folder = std::filesystem::path("/sys/devices/virtual/input") / name.data();
  // The event folder may appear a little after the device was created, so its numbers are looked
  // for until they are there. With the error code, a folder that is missing yields no entries
  // instead of an exception.
  ASSERT_TRUE(eventually([&] {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
      if (entry.path().filename().string().starts_with("event")) {
        // The file holds the device numbers as major:minor, such as 13:68, which the node made
        // below needs.
        std::ifstream(entry.path() / "dev") >> numbers;
      }
    }
    return !numbers.empty();
  }));
  unsigned int major_number = 0;
  unsigned int minor_number = 0;
  ASSERT_EQ(std::sscanf(numbers.c_str(), "%u:%u", &major_number, &minor_number), 2) << numbers;
  TempDir dir;
  const std::string node = (dir.path() / "event").string();
  // Making a device node takes a privilege that containers often withhold, hence the skip instead
  // of a failure.
  if (::mknod(node.c_str(), S_IFCHR | 0600, makedev(major_number, minor_number)) != 0) {
    ::close(uinput);
    GTEST_SKIP() << "no device node can be made here";
  }
  const auto emit = [&](std::vector<input_event> events) {
    const std::string bytes = bytes_of(events);
    ASSERT_EQ(::write(uinput, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  };

  std::string problem;
  // The node lies in a temporary folder and not in /dev/input, so the key has to know an input
  // device by what it is, not by its path.
  std::shared_ptr<ComDevice> key = std::make_shared<InputKey>(node, KEY_LEFTCTRL, problem);
  ASSERT_EQ(problem, "");
  {
    // Grabbed: no other reader can have it.
    const int other = ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
    // Opening a grabbed device still works for others; it is the second grab that must fail.
    ASSERT_GE(other, 0);
    EXPECT_NE(::ioctl(other, EVIOCGRAB, 1), 0);
    ::close(other);
  }
  const KeyLineDrain drain({key});
  emit({press(KEY_LEFTCTRL), report});
  EXPECT_TRUE(eventually([&] { return key->modem_status_read(0) == modem_status_cts; }));
  // Another key goes down and up while the first is held; the release that opens the line comes
  // separately after it.
  emit({press(KEY_A), report, release(KEY_A), report});
  emit({release(KEY_LEFTCTRL), report});
  EXPECT_TRUE(eventually([&] { return key->modem_status_read(0) == 0; }));
  // The node stays in the folder, but the device behind it is gone, so the key must notice from
  // the failing device and not from a missing name.
  ASSERT_EQ(::ioctl(uinput, UI_DEV_DESTROY), 0);  // unplugged
  EXPECT_TRUE(eventually([&] { return key->modem_status_read(0) == modem_status_absent; }));
  ::close(uinput);
}

TEST(FifoKey, OpensAnExistingPipeAndRefusesWhatIsNotOne) {
  TempDir dir;
  const auto existing = dir.path() / "existing";
  ASSERT_EQ(::mkfifo(existing.c_str(), 0600), 0);
  std::string error;
  EXPECT_TRUE(FifoKey::open(existing.string(), error)) << error;

  const auto file = dir.path() / "file";
  file_write(file, {'1'});
  EXPECT_FALSE(FifoKey::open(file.string(), error));
  EXPECT_EQ(error, file.string() + " is not a named pipe");
  EXPECT_EQ(file_bytes(file), std::vector<std::uint8_t>{'1'}) << "left as it was";
  EXPECT_FALSE(FifoKey::open(dir.str(), error));
  // The parent folder does not exist either; the pipe cannot be made there and the open has to
  // report it.
  EXPECT_FALSE(FifoKey::open((dir.path() / "missing" / "key").string(), error));
  EXPECT_NE(error.find("cannot make the named pipe"), std::string::npos) << error;
}

// Serial calls with a device that can be unplugged and plugged in again.
class FakeSerial : public SerialCalls {
 public:
  bool present = true;
  int modem_bits = 0;
  int opens = 0;
  int lines = 0;  // TIOCM_DTR / TIOCM_RTS as the device holds them
  bool open_now = false;
  int open_error = ENOENT;  // why it cannot be opened while not present

  int open(const std::string& path) override {
    EXPECT_EQ(path, "/dev/ttyUSB7");
    ++opens;
    if (!present) {
      // The reason travels in errno, as with the system call, and the key reads it from there.
      errno = open_error;
      return -1;
    }
    open_now = true;
    lines = TIOCM_DTR | TIOCM_RTS;  // a port raises both when it is opened
    return 42;
  }
  bool modem_bits_get(int fd, int& bits) override {
    EXPECT_EQ(fd, 42);
    bits = modem_bits;
    // The bits are filled in even while unplugged; the return value alone tells whether they
    // count.
    return present;
  }
  bool modem_bits_change(int fd, bool set, int bits) override {
    EXPECT_EQ(fd, 42);
    if (!present) return false;
    // Only the given bits change. With DTR (2) and RTS (4) both up, clearing RTS gives 6 & ~4 = 2,
    // so DTR stays.
    lines = set ? (lines | bits) : (lines & ~bits);
    return true;
  }
  void close(int fd) override {
    EXPECT_EQ(fd, 42);
    open_now = false;
  }
};

TEST(SerialKey, ModemControlSetsDtrAndRtsAndStatusReadsTheModemLines) {
  FakeSerial serial;
  SerialKey key("/dev/ttyUSB7", serial);
  struct Case {
    std::uint8_t control;
    int lines;
  };
  // Bit 0 of the control value is DTR and bit 1 RTS; the higher bits reach no line, so 0x1F raises
  // both and 0x1C none. One key runs through the cases, so lines raised by one value have to be
  // dropped by the next.
  for (const Case c : {Case{1, TIOCM_DTR}, Case{3, TIOCM_DTR | TIOCM_RTS}, Case{0, 0},
                       Case{2, TIOCM_RTS}, Case{0x1F, TIOCM_DTR | TIOCM_RTS}, Case{0x1C, 0}}) {
    key.modem_control_write(c.control, 0);
    EXPECT_EQ(serial.lines, c.lines) << int{c.control};
  }
  struct Status {
    int bits;
    std::uint8_t status;
  };
  // CTS is 0x10, DSR 0x20, ring 0x40 and carrier 0x80, so ring with carrier reads 0xC0. DTR and
  // RTS are outputs and must not turn up in the status.
  for (const Status s : {Status{0, 0}, Status{TIOCM_CTS, 0x10}, Status{TIOCM_DSR, 0x20},
                         Status{TIOCM_RNG | TIOCM_CAR, 0xC0}, Status{TIOCM_DTR | TIOCM_RTS, 0}}) {
    serial.modem_bits = s.bits;
    EXPECT_EQ(key.modem_status_read(0), s.status) << s.bits;
  }
  // One open served every call above; opening again would raise both lines for a moment.
  EXPECT_EQ(serial.opens, 1);
}

TEST(SerialKey, OpeningGivesTheLinesTheProgramsValuesNotTheDevicesOwn) {
  FakeSerial serial;
  SerialKey key("/dev/ttyUSB7", serial);
  // This first reading opens the port, and the fake raises DTR and RTS as it does; the key has to
  // lower them straight after.
  EXPECT_EQ(key.modem_status_read(0), 0);
  EXPECT_EQ(serial.lines, 0) << "nothing written yet: DTR and RTS off";
}

// Time comes in with each call, so the retry interval is tested by passing later times, without
// sleeping.
TEST(SerialKey, AFailedDeviceReadsAbsentAndIsOpenedAgainAFewTimesASecond) {
  FakeSerial serial;
  SerialKey key("/dev/ttyUSB7", serial);
  key.modem_control_write(1, 0);
  serial.modem_bits = TIOCM_CTS;
  EXPECT_EQ(key.modem_status_read(ms(1)), modem_status_cts);

  serial.present = false;  // unplugged
  EXPECT_EQ(key.modem_status_read(ms(2)), modem_status_absent);
  EXPECT_FALSE(serial.open_now) << "closed on failure";
  const int opens = serial.opens;
  // The failure was at 2 ms and the last reading here is at 249 ms, 247 ms later. The one at 253
  // ms is 251 ms after the failure and does try again.
  for (int t = 3; t < 250; t += 3) {
    ASSERT_EQ(key.modem_status_read(ms(t)), modem_status_absent);
  }
  // A write while the device is away neither opens it nor is lost: the 3 is kept and applied when
  // the port comes back.
  key.modem_control_write(3, ms(100));
  EXPECT_EQ(serial.opens, opens) << "no try within the retry interval";
  EXPECT_EQ(key.modem_status_read(ms(253)), modem_status_absent);
  EXPECT_EQ(serial.opens, opens + 1) << "tried again after it";

  serial.present = true;  // plugged back in
  serial.modem_bits = 0;
  EXPECT_EQ(key.modem_status_read(ms(400)), modem_status_absent) << "next try not due yet";
  // The last try was at 253 ms, so 400 ms was too early and 510 ms, 257 ms after it, is due.
  EXPECT_EQ(key.modem_status_read(ms(510)), 0);
  EXPECT_EQ(serial.lines, TIOCM_DTR | TIOCM_RTS) << "the last value written, 3, is in effect";
  key.modem_control_write(1, ms(520));
  EXPECT_EQ(serial.lines, TIOCM_DTR);
}

// Absent either way; the trace tells a device the system refuses (not in
// its group) from one that is not there.
TEST(SerialKey, ADeviceTheSystemRefusesIsToldApartFromOneThatIsNotThere) {
  FakeSerial serial;
  serial.present = false;
  serial.open_error = EACCES;
  SerialKey key("/dev/ttyUSB7", serial);
  EXPECT_EQ(key.modem_status_read(0), modem_status_absent);
  EXPECT_TRUE(key.denied());
  serial.open_error = ENOENT;  // unplugged meanwhile
  // The readings lie 300 ms apart, so each one is due for a new try and picks up the error set
  // just before it.
  EXPECT_EQ(key.modem_status_read(ms(300)), modem_status_absent);
  EXPECT_FALSE(key.denied());
  // EPERM counts as a refusal just as EACCES does, and a successful open below clears the mark.
  serial.open_error = EPERM;
  EXPECT_EQ(key.modem_status_read(ms(600)), modem_status_absent);
  EXPECT_TRUE(key.denied());
  serial.present = true;
  EXPECT_EQ(key.modem_status_read(ms(900)), 0);
  EXPECT_FALSE(key.denied());
}

TEST(SerialKey, TheMessageSaysWhyADeviceCannotBeOpenedAndWhatToDo) {
  // Tests run as root, which opens any device: what the device is like is
  // given.
  struct Check final : SerialCalls {
    int error = 0;
    std::string group;
    int open_check(const std::string&, std::string& device_group) override {
      device_group = group;
      return error;
    }
  };
  const std::string path = "/dev/ttyUSB0";
  const std::string join = "; using a serial port takes membership of the group ";
  struct Case {
    int error;
    std::string group;
    std::string problem;
  };
  // No error gives an empty message. The group in the advice is the device's own, except that for
  // root it names dialout, so nobody is told to join root. An error without advice of its own,
  // such as EIO, gets the system's text.
  const Case cases[] = {
      {0, "dialout", ""},
      {ENOENT, "", path + " is not there: is the adapter plugged in?"},
      {ENOTTY, "", path + " is not a serial device (such as /dev/ttyUSB0)"},
      {EACCES, "dialout",
       "cannot open " + path + ": Permission denied" + join +
           "dialout (sudo usermod -aG dialout $USER, then log in again)"},
      {EACCES, "uucp",
       "cannot open " + path + ": Permission denied" + join +
           "uucp (sudo usermod -aG uucp $USER, then log in again)"},
      {EACCES, "root",
       "cannot open " + path + ": Permission denied" + join +
           "dialout (sudo usermod -aG dialout $USER, then log in again)"},
      {EIO, "dialout", "cannot open " + path + ": Input/output error"},
  };
  for (const Case& c : cases) {
    Check check;
    check.error = c.error;
    check.group = c.group;
    EXPECT_EQ(serial_open_problem(path, check), c.problem) << c.error << " " << c.group;
  }
}

TEST(SerialKey, ADeviceThatIsNotAModemPortReadsAbsent) {
  TempDir dir;
  const auto file = dir.path() / "not-a-tty";
  file_write(file, {1, 2, 3});
  int master = -1;
  int slave = -1;
  std::array<char, 128> slave_name{};
  // A pseudo-terminal opens like a serial port but has no modem lines, so asking for them fails.
  // Both ends stay open to the end of the test so that its path remains valid.
  ASSERT_EQ(::openpty(&master, &slave, slave_name.data(), nullptr, nullptr), 0);
  // A missing device, a plain file, and a terminal without modem lines.
  for (const std::string& path :
       {(dir.path() / "ttyUSB9").string(), file.string(), std::string(slave_name.data())}) {
    SerialKey key(path);
    key.modem_control_write(1, 0);
    EXPECT_EQ(key.modem_status_read(0), modem_status_absent) << path;
    // By 300 ms a new try is due, and it must fail like the first.
    EXPECT_EQ(key.modem_status_read(ms(300)), modem_status_absent) << path;
  }
  EXPECT_EQ(file_bytes(file), (std::vector<std::uint8_t>{1, 2, 3})) << "the file is untouched";
  ::close(master);
  ::close(slave);
}

TEST(SerialKey, OpeningATerminalDoesNotMakeItTheControllingTerminal) {
  int master = -1;
  int slave = -1;
  std::array<char, 128> slave_name{};
  ASSERT_EQ(::openpty(&master, &slave, slave_name.data(), nullptr, nullptr), 0);
  ::close(slave);
  // The session is changed in a child, so the test program keeps its own terminal; setsid would
  // also fail in a process that leads its group.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A new session has no controlling terminal; a terminal opened without
    // O_NOCTTY would become it.
    ::setsid();
    const int fd = system_serial_calls().open(slave_name.data());
    // Opening /dev/tty fails when the process has no controlling terminal, so the child exits with
    // 0 only if the terminal was opened and did not become one. It leaves by _exit, which skips
    // the exit handlers it shares with the test program.
    const int tty = ::open("/dev/tty", O_RDWR);
    ::_exit(fd >= 0 && tty < 0 ? 0 : 1);
  }
  int status = 0;
  // The master is closed only after the child has ended, since the other end could not be opened
  // without it.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(master);
}

// ---- Paddles.

// What a paddle's hooks saw: the levers as they came in, the keyer's edges.
struct PaddleSeen {
  std::mutex mutex;
  std::vector<std::uint8_t> levers;
  std::vector<bool> output;
  PaddleKey::Hooks hooks() {
    return {[this](Nanoseconds, std::uint8_t l) {
              const std::lock_guard lock(mutex);
              levers.push_back(l);
            },
            [this](Nanoseconds, bool down) {
              const std::lock_guard lock(mutex);
              output.push_back(down);
            }};
  }
  std::size_t marks() {
    const std::lock_guard lock(mutex);
    // A finished mark is two edges, down and up. One still sounding is not counted: three edges
    // give 3 / 2 = 1.
    return output.size() / 2;
  }
};

// A named pipe for a paddle's levers, in a folder of its own.
struct PaddleFifo {
  TempDir dir;
  // Built from dir, so it has to be declared after it. The members go in reverse order, so the
  // pipe is let go before its folder.
  std::filesystem::path path = dir.path() / "paddle";
  std::shared_ptr<ComDevice> fifo;
  PaddleFifo() {
    std::string error;
    fifo = FifoKey::open(path.string(), error);
    // ASSERT cannot be used in a constructor, so the tests check the pointer again before they use
    // it.
    EXPECT_TRUE(fifo) << error;
  }
};

// The highest speed makes the elements short, which keeps these tests quick, as they wait for them
// in real time.
KeyerSettings fast(KeyerMode mode) {
  KeyerSettings s;
  s.mode = mode;
  s.wpm = keyer_wpm_max;
  return s;
}

// What the key line drain does with a paddle, on this thread: takes its
// input, then wakes it at its times until its keyer is at rest.
void run_to_rest(PaddleKey& paddle) {
  paddle.input_take();
  // No wake time means that the keyer is at rest, which ends the loop. A lever left down would
  // keep it keying, so the input has to end with both let go.
  while (const auto wake = paddle.wake_time()) {
    // Elements are timed by these wakes, so the paddle must ask for a precise one.
    ASSERT_TRUE(wake->precise);
    sleep_until(wake->time);
    paddle.wake(monotonic_ns());
  }
}

// Every lever source hands each change on in order, also a press and its
// release in one read, and the keyer keys from them.
TEST(PaddleKey, EachSourceHandsOnEveryLeverChangeAndTheKeyerKeysFromThem) {
  struct Case {
    const char* what;
    KeyerMode mode;
    std::vector<std::uint8_t> levers;
    std::size_t marks;
  };
  // Lever value 1 is dit, 2 is dah and 3 both. A squeeze let go during the dit still gives the dah
  // in iambic B, so two marks, but only the dit in A.
  const Case fifo_cases[] = {
      {"fifo: a squeeze let go at once, B: dit and the dah it held",
       KeyerMode::iambic_b,
       {3, 0},
       2},
      {"fifo: the same in A: the dit", KeyerMode::iambic_a, {3, 0}, 1},
      {"fifo: a tap of the dah lever", KeyerMode::iambic_a, {2, 0}, 1},
  };
  for (const Case& c : fifo_cases) {
    const PaddleFifo pipe;
    ASSERT_TRUE(pipe.fifo);
    PaddleSeen seen;
    PaddleKey paddle(pipe.fifo, false, fast(c.mode), seen.hooks());
    EXPECT_EQ(paddle.input_descriptor(), pipe.fifo->input_descriptor()) << "drained through it";
    std::string bytes;
    // Adding the value to the character 0 gives the digit, so {3, 0} is written as "30". The "7"
    // written after it is a digit too, but no lever state.
    for (const std::uint8_t l : c.levers) bytes += static_cast<char>('0' + l);
    write_to(pipe.path, bytes + "x7");  // other bytes change nothing
    run_to_rest(paddle);
    EXPECT_EQ(seen.levers, c.levers) << c.what;
    EXPECT_EQ(seen.marks(), c.marks) << c.what;
    EXPECT_EQ(paddle.modem_status_read(0), 0) << c.what;
  }
  {
    TempDir dir;
    const auto path = dir.path() / "event";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    std::string problem;
    // The last argument names a second key, the dah lever; the one before problem is the dit
    // lever.
    auto input = std::make_shared<InputKey>(path.string(), KEY_LEFTCTRL, problem, KEY_RIGHTCTRL);
    PaddleSeen seen;
    PaddleKey paddle(input, false, fast(KeyerMode::iambic_a), seen.hooks());
    // The dit lever, then the dah lever squeezed, both let go, in one read;
    // other keys of the device are no lever.
    write_to(path, bytes_of({press(KEY_LEFTCTRL), report, press(KEY_A), press(KEY_RIGHTCTRL),
                             report, release(KEY_LEFTCTRL), release(KEY_RIGHTCTRL), report}));
    run_to_rest(paddle);
    // Both releases came in the same report, yet are handed on separately: 3 becomes 2, then 0.
    EXPECT_EQ(seen.levers, (std::vector<std::uint8_t>{1, 3, 2, 0}));
    EXPECT_EQ(seen.marks(), 2u) << "the dit, then the dah remembered";
  }
  {
    auto levers = std::make_shared<TerminalLevers>();
    PaddleSeen seen;
    PaddleKey paddle(levers, false, fast(KeyerMode::ultimatic), seen.hooks());
    // Lever 1 is the second one, so its press is seen as the value 2. Setting it again to the same
    // state must not be handed on, or the list would hold 2 twice.
    levers->set(1, true);
    levers->set(1, true);  // no change
    levers->set(1, false);
    run_to_rest(paddle);
    EXPECT_EQ(seen.levers, (std::vector<std::uint8_t>{2, 0}));
    EXPECT_EQ(seen.marks(), 1u);
  }
}

// Opening leaves the lines as they are, so a DTR seen in the test can only come from the program's
// own write.
class PaddleSerial final : public SerialCalls {
 public:
  std::atomic<int> modem_bits{0};
  std::atomic<int> lines{0};
  std::atomic<bool> present{true};
  int open(const std::string&) override { return present ? 42 : -1; }
  bool modem_bits_get(int, int& bits) override {
    bits = modem_bits;
    return present;
  }
  bool modem_bits_change(int, bool set, int bits) override {
    lines = set ? (lines | bits) : (lines & ~bits);
    return present;
  }
  void close(int) override {}
};

// A serial paddle: CTS the first lever, DSR the second, looked at about
// every millisecond; DTR and RTS follow the program's writes there.
TEST(PaddleKey, ASerialPaddleReadsCtsAndDsrAndItsLinesFollowTheProgram) {
  PaddleSerial serial;
  PaddleSeen seen;
  PaddleKey paddle(std::make_shared<SerialKey>("/dev/ttyUSB7", serial), true,
                   fast(KeyerMode::iambic_a), seen.hooks());
  // There is no descriptor to wait on; the paddle has to be woken by time to look at its lines.
  EXPECT_EQ(paddle.input_descriptor(), -1);
  paddle.modem_control_write(modem_control_dtr, 0);
  EXPECT_EQ(serial.lines, 0) << "applied on the drain's thread";
  auto look = [&] {
    const auto wake = paddle.wake_time();
    ASSERT_TRUE(wake);
    sleep_until(wake->time);
    paddle.wake(monotonic_ns());
  };
  look();
  EXPECT_EQ(serial.lines, TIOCM_DTR);
  EXPECT_EQ(paddle.modem_status_read(0), 0);
  // Ring is up as well and must not count as a lever.
  serial.modem_bits = TIOCM_DSR | TIOCM_RNG;
  look();
  // The status shows the keyer's output on CTS; the DSR line that moved the lever is not passed
  // through.
  EXPECT_EQ(paddle.modem_status_read(0), modem_status_cts) << "the dah lever keys";
  serial.modem_bits = TIOCM_CTS;
  look();
  // Losing the device lets the levers go, which is the final 0 in the list below; without it the
  // keyer would key on with a lever held.
  serial.present = false;
  look();
  EXPECT_EQ(paddle.modem_status_read(0), modem_status_absent);
  EXPECT_EQ(seen.levers, (std::vector<std::uint8_t>{2, 1, 0}));
  serial.present = true;
  serial.modem_bits = 0;
  // The port is not tried again at once, so this keeps looking, at most 400 times, until the
  // device answers.
  for (int i = 0; i < 400 && paddle.modem_status_read(0) == modem_status_absent; ++i) look();
  EXPECT_EQ(paddle.modem_status_read(0), 0) << "back when the device is";
}

// The drain times the keyer by itself: a lever tapped into the pipe keys a
// whole element while nobody reads the port.
TEST(KeyLineDrain, KeysAPaddlesElementsWithNobodyReadingThePort) {
  const PaddleFifo pipe;
  ASSERT_TRUE(pipe.fifo);
  PaddleSeen seen;
  auto paddle =
      std::make_shared<PaddleKey>(pipe.fifo, false, fast(KeyerMode::iambic_b), seen.hooks());
  // Declared last, so it is destroyed first, before the paddle and the lists its hooks write to.
  const KeyLineDrain drain({paddle});
  // Both levers, then none: in iambic B a dit and the dah it held, which makes the four edges
  // checked below.
  write_to(pipe.path, "30");
  EXPECT_TRUE(eventually([&] { return seen.marks() == 2; }));
  EXPECT_TRUE(eventually([&] { return paddle->modem_status_read(0) == 0; }));
  // Taken after the last call of marks(), which locks the same mutex and would block for good if
  // it were already held here.
  const std::lock_guard lock(seen.mutex);
  EXPECT_EQ(seen.output, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
}  // namespace beeplo::platform
