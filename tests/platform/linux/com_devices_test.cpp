#include "platform/linux/com_devices.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/linux/key_line_drain.h"
#include "support/program_test.h"

namespace beeplo::platform {
namespace {

using beeplo::testing::file_bytes;
using beeplo::testing::file_write;
using beeplo::testing::ms;
using beeplo::testing::TempDir;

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
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_GE(key->input_descriptor(), 0) << "it is drained";
  key->input_take();
  EXPECT_EQ(key->modem_status_read(0), 0) << "nothing written yet: key up";

  // What the key line drain does: take what came in; a sample reads the
  // state the last byte left.
  write_to(path, "1");  // the writer is gone again before the read
  EXPECT_EQ(key->modem_status_read(0), 0) << "not taken yet";
  key->input_take();
  EXPECT_EQ(key->modem_status_read(0), modem_status_cts);
  key->input_take();
  EXPECT_EQ(key->modem_status_read(0), modem_status_cts) << "the key stays down";
  write_to(path, "x\n ");
  key->input_take();
  EXPECT_EQ(key->modem_status_read(0), modem_status_cts) << "other bytes change nothing";
  write_to(path, "0");
  key->input_take();
  EXPECT_EQ(key->modem_status_read(0), 0);
  write_to(path, "0101");
  key->input_take();
  EXPECT_EQ(key->modem_status_read(0), modem_status_cts) << "the last one counts";
  write_to(path, std::string(10000, '1') + "0");
  key->input_take();
  EXPECT_EQ(key->modem_status_read(0), 0) << "more than one read's worth";
  key->modem_control_write(3, 0);  // goes nowhere, harms nothing
}

// Waits up to five seconds for a condition (it is a thread's work).
template <typename F>
bool eventually(F condition) {
  for (int i = 0; i < 5000; ++i) {
    if (condition()) return true;
    ::usleep(1000);
  }
  return condition();
}

TEST(KeyLineDrain, TakesWhatComesInAllTheTimeSoNoWriterBlocksAndOnlyTheLatestStateIsLeft) {
  TempDir dir;
  const auto path = dir.path() / "key";
  std::string error;
  std::shared_ptr<ComDevice> key = FifoKey::open(path.string(), error);
  ASSERT_TRUE(key) << error;
  std::shared_ptr<ComDevice> mouse = std::make_shared<MouseKey>();
  const KeyLineDrain drain({key, key, mouse, nullptr});

  // Far more than a pipe holds, written blocking, as a script would: the
  // drain takes it while nobody samples the key.
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::string keying = [] {
    std::string s;
    for (int i = 0; i < 100000; ++i) s += "10";
    return s + "1";
  }();
  ASSERT_EQ(::write(fd, keying.data(), keying.size()), static_cast<ssize_t>(keying.size()));
  EXPECT_TRUE(eventually([&] { return key->modem_status_read(0) == modem_status_cts; }));
  ASSERT_EQ(::write(fd, "0", 1), 1);
  EXPECT_TRUE(eventually([&] { return key->modem_status_read(0) == 0; }))
      << "the latest state, not a queue of old edges";
  ::close(fd);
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

  int open(const std::string& path) override {
    EXPECT_EQ(path, "/dev/ttyUSB7");
    ++opens;
    if (!present) return -1;
    open_now = true;
    lines = TIOCM_DTR | TIOCM_RTS;  // a port raises both when it is opened
    return 42;
  }
  bool modem_bits_get(int fd, int& bits) override {
    EXPECT_EQ(fd, 42);
    bits = modem_bits;
    return present;
  }
  bool modem_bits_change(int fd, bool set, int bits) override {
    EXPECT_EQ(fd, 42);
    if (!present) return false;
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
  for (const Case c : {Case{1, TIOCM_DTR}, Case{3, TIOCM_DTR | TIOCM_RTS}, Case{0, 0},
                       Case{2, TIOCM_RTS}, Case{0x1F, TIOCM_DTR | TIOCM_RTS}, Case{0x1C, 0}}) {
    key.modem_control_write(c.control, 0);
    EXPECT_EQ(serial.lines, c.lines) << int{c.control};
  }
  struct Status {
    int bits;
    std::uint8_t status;
  };
  for (const Status s : {Status{0, 0}, Status{TIOCM_CTS, 0x10}, Status{TIOCM_DSR, 0x20},
                         Status{TIOCM_RNG | TIOCM_CAR, 0xC0}, Status{TIOCM_DTR | TIOCM_RTS, 0}}) {
    serial.modem_bits = s.bits;
    EXPECT_EQ(key.modem_status_read(0), s.status) << s.bits;
  }
  EXPECT_EQ(serial.opens, 1);
}

TEST(SerialKey, OpeningGivesTheLinesTheProgramsValuesNotTheDevicesOwn) {
  FakeSerial serial;
  SerialKey key("/dev/ttyUSB7", serial);
  EXPECT_EQ(key.modem_status_read(0), 0);
  EXPECT_EQ(serial.lines, 0) << "nothing written yet: DTR and RTS off";
}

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
  for (int t = 3; t < 250; t += 3) {
    ASSERT_EQ(key.modem_status_read(ms(t)), modem_status_absent);
  }
  key.modem_control_write(3, ms(100));
  EXPECT_EQ(serial.opens, opens) << "no try within the retry interval";
  EXPECT_EQ(key.modem_status_read(ms(253)), modem_status_absent);
  EXPECT_EQ(serial.opens, opens + 1) << "tried again after it";

  serial.present = true;  // plugged back in
  serial.modem_bits = 0;
  EXPECT_EQ(key.modem_status_read(ms(400)), modem_status_absent) << "next try not due yet";
  EXPECT_EQ(key.modem_status_read(ms(510)), 0);
  EXPECT_EQ(serial.lines, TIOCM_DTR | TIOCM_RTS) << "the last value written, 3, is in effect";
  key.modem_control_write(1, ms(520));
  EXPECT_EQ(serial.lines, TIOCM_DTR);
}

TEST(SerialKey, ADeviceThatIsNotAModemPortReadsAbsent) {
  TempDir dir;
  const auto file = dir.path() / "not-a-tty";
  file_write(file, {1, 2, 3});
  int master = -1;
  int slave = -1;
  std::array<char, 128> slave_name{};
  ASSERT_EQ(::openpty(&master, &slave, slave_name.data(), nullptr, nullptr), 0);
  // A missing device, a plain file, and a terminal without modem lines.
  for (const std::string& path :
       {(dir.path() / "ttyUSB9").string(), file.string(), std::string(slave_name.data())}) {
    SerialKey key(path);
    key.modem_control_write(1, 0);
    EXPECT_EQ(key.modem_status_read(0), modem_status_absent) << path;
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
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A new session has no controlling terminal; a terminal opened without
    // O_NOCTTY would become it.
    ::setsid();
    const int fd = system_serial_calls().open(slave_name.data());
    const int tty = ::open("/dev/tty", O_RDWR);
    ::_exit(fd >= 0 && tty < 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(master);
}

}  // namespace
}  // namespace beeplo::platform
