/*
 * Checks how the command line and the kept options file turn into one LinuxOptions: an action with
 * its device and data file choices, or a usage error with its text. The first tests hand argument
 * lists straight to the parser. The table over the options file goes through
 * linux_options_with_file with a temporary folder as home, so the options of whoever runs the
 * tests play no part. The last tests take the splitting of the file into lines and the choice of
 * its path by themselves. Message texts are compared too, so rewording one in the program means
 * changing it here.
 */
#include "platform/linux/linux_options.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/options_file.h"

namespace beeplo::platform {
namespace {

// The list is taken by value, so putting the program's name in front leaves the caller's table row
// as it was. Unlike the argv of main, the array has no null pointer after its last element: the
// count alone says where it ends.
LinuxOptions parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "beeplo");
  return linux_options_parse(static_cast<int>(arguments.size()), arguments.data());
}

TEST(LinuxOptions, RecognisedOptions) {
  using Action = LinuxOptions::Action;
  struct Case {
    std::vector<const char*> arguments;
    Action action;
  };
  // Help wins over version in whichever form they come together, even as the letters of one
  // argument: "-Vh" is -V and -h. A lone "--" ends the options and adds nothing, so the action
  // stays what it was before it.
  const Case cases[] = {
      {{}, Action::run},
      {{"--help"}, Action::help},
      {{"--version"}, Action::version},
      {{"--version", "--help"}, Action::help},
      {{"--help", "--help"}, Action::help},
      {{"-h"}, Action::help},
      {{"-V"}, Action::version},
      {{"-Vh"}, Action::help},
      {{"--"}, Action::run},
      {{
           "--audio",
           "none",
           "--",
       },
       Action::run},
      {{"--version", "--"}, Action::version},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.arguments).action, c.action) << c.arguments.size();
  }
}

TEST(LinuxOptions, AnythingElseIsAUsageErrorNamingTheArgument) {
  // An abbreviation is refused too: it would change its meaning when an
  // option is added.
  for (const char* wrong :
       {"--HELP", "--help=yes", "-", "BEEPLO.INI", "", "--he", "--co", "--aud=none", "-x"}) {
    // The valid --help in front shows that a later wrong argument still turns the whole line into
    // a usage error; help does not win here as it does over --version.
    const LinuxOptions options = parse({"--help", wrong});
    EXPECT_EQ(options.action, LinuxOptions::Action::usage_error) << wrong;
    // The argument has to stand in single quotes, which also makes the empty one checkable: for ""
    // the text looked for is two quotes side by side.
    EXPECT_NE(options.error.find(std::string("'") + wrong + "'"), std::string::npos)
        << options.error;
  }
  // After "--" nothing is an option, and the program takes no arguments.
  for (const char* after : {"--help", "-h", "BEEPLO.INI"}) {
    const LinuxOptions options = parse({"--", after});
    EXPECT_EQ(options.action, LinuxOptions::Action::usage_error) << after;
    EXPECT_EQ(options.error, std::string("unexpected argument '") + after + "'");
  }
}

TEST(LinuxOptions, DeviceOptionsTakeTheNextArgumentOrAValueAfterAnEqualsSign) {
  // One line mixes both spellings. The prefix before the colon picks the kind, so "fifo:/tmp/key"
  // gives the kind fifo and the path /tmp/key, while the bare path /dev/ttyUSB0 gives a serial
  // device.
  const LinuxOptions options = parse({"--com1", "fifo:/tmp/key", "--com2=/dev/ttyUSB0", "--audio",
                                      "wav:side.wav", "--trace=run.trace"});
  ASSERT_EQ(options.action, LinuxOptions::Action::run) << options.error;
  EXPECT_EQ(options.devices.com1, (ComDeviceChoice{ComDeviceChoice::Kind::fifo, "/tmp/key"}));
  EXPECT_EQ(options.devices.com2, (ComDeviceChoice{ComDeviceChoice::Kind::serial, "/dev/ttyUSB0"}));
  EXPECT_EQ(options.devices.audio, (AudioChoice{AudioChoice::Kind::wav, "side.wav"}));
  EXPECT_EQ(options.devices.trace_path, "run.trace");
  EXPECT_EQ(parse({}).devices.com1.kind, ComDeviceChoice::Kind::mouse);
}

TEST(LinuxOptions, TheKeyerOptionsAreTakenAsTheDeviceOptionsAre) {
  const LinuxOptions options = parse({"--keyer", "ultimatic", "--keyer-speed=30", "--keyer-weight",
                                      "60", "--keyer-levers=swapped", "--com1", "fifo:paddle"});
  ASSERT_EQ(options.action, LinuxOptions::Action::run) << options.error;
  EXPECT_TRUE(options.devices.keyer_on);
  // The fields are compared in the order mode, speed, weight, levers swapped: "ultimatic", 30, 60
  // and "swapped" give ultimatic, 30, 60, true.
  EXPECT_EQ(options.devices.keyer, (KeyerSettings{KeyerMode::ultimatic, 30, 60, true}));
  const LinuxOptions refused = parse({"--keyer-weight=90"});
  EXPECT_EQ(refused.action, LinuxOptions::Action::usage_error);
  // Searching backwards from position 0 can match at the start alone, so this is a test for a
  // prefix: the message must begin with the option and the quoted value, and what follows is left
  // open.
  EXPECT_EQ(refused.error.rfind("--keyer-weight: \"90\"", 0), 0U) << refused.error;
}

TEST(LinuxOptions, ABadDeviceValueIsAUsageErrorThatSaysWhy) {
  struct Case {
    std::vector<const char*> arguments;
    const char* error;
  };
  // An empty value and a missing one are told apart. "--trace=" and "--com1=fifo:" do give a
  // value, which the option itself refuses under its own name; "--audio" as the last argument has
  // nothing after it, and that error comes even though --help stands before it.
  const Case cases[] = {
      {{"--com2", "COM2"}, "--com2: \"COM2\" is not a key line device"},
      {{"--com1=fifo:"}, "--com1: fifo: needs the path of a named pipe"},
      {{"--audio", "pulse"}, "--audio: \"pulse\" is not a sound output"},
      {{"--trace="}, "--trace: needs the name of the file to write"},
      {{"--help", "--audio"}, "option '--audio' needs a value"},
  };
  for (const Case& c : cases) {
    const LinuxOptions options = parse(c.arguments);
    EXPECT_EQ(options.action, LinuxOptions::Action::usage_error) << c.error;
    EXPECT_EQ(options.error.rfind(c.error, 0), 0U) << options.error;
  }
}

TEST(LinuxOptions, HelpNamesEveryOption) {
  const std::string help = linux_help_text();
  EXPECT_EQ(help.rfind(linux_usage_line(), 0), 0U);
  EXPECT_NE(help.find("-h, --help"), std::string::npos);
  EXPECT_NE(help.find("-V, --version"), std::string::npos);
  // Every line fits an 80-column terminal without wrapping.
  for (std::size_t at = 0; at < help.size();) {
    // Each round takes one line, from at up to its line end. The length leaves out the line end
    // and must be 79 at most. After the last line at equals the size and the loop stops; a text
    // without a final line end fails the assertion instead of going round for ever.
    const std::size_t end = help.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "the text ends with a line end";
    EXPECT_LT(end - at, 80U) << help.substr(at, end - at);
    at = end + 1;
  }
  for (const char* device_option : {"--com1", "--com2", "--audio", "--trace", "--keyer",
                                    "--keyer-speed", "--keyer-weight", "--keyer-levers"}) {
    EXPECT_NE(help.find(device_option), std::string::npos) << device_option;
    // The usage line is a text of its own, so a new option has to be added in both places; the
    // help merely begins with that line.
    EXPECT_NE(linux_usage_line().find(device_option), std::string::npos) << device_option;
  }
  EXPECT_EQ(linux_version_text().rfind("beeplo ", 0), 0U);
}

TEST(LinuxOptions, TheListsOfTheContestTrainerAreNamedLikeTheDevices) {
  const LinuxOptions options = parse({"--calls", "my.scp", "--countries=cty.dat"});
  ASSERT_EQ(options.action, LinuxOptions::Action::run) << options.error;
  EXPECT_EQ(options.data_files, (Machine::DataFiles{"my.scp", "cty.dat"}));
  EXPECT_EQ(parse({}).data_files, Machine::DataFiles{});
  // The two ways to give no value: empty after the equals sign, and no argument left to take.
  for (const std::vector<const char*>& wrong :
       {std::vector<const char*>{"--calls="}, std::vector<const char*>{"--countries"}}) {
    const LinuxOptions refused = parse(wrong);
    EXPECT_EQ(refused.action, LinuxOptions::Action::usage_error) << wrong[0];
    // Seven characters are the whole of "--calls" without its equals sign, and "--count" of
    // "--countries", so one length serves both rows.
    EXPECT_NE(refused.error.find(std::string(wrong[0]).substr(0, 7)), std::string::npos)
        << refused.error;
  }
  for (const char* name : {"--calls", "--countries"}) {
    EXPECT_NE(linux_help_text().find(name), std::string::npos) << name;
    EXPECT_NE(linux_usage_line().find(name), std::string::npos) << name;
  }
}

// A home folder of its own, with the options file in its place.
class OptionsFileTest : public ::testing::Test {
 protected:
  // mkdtemp writes the folder's unique name over the six X in place, so the name has to be a
  // writable array and not a literal. It returns that same array, which is copied into home before
  // the array goes out of scope.
  OptionsFileTest() {
    char name[] = "/tmp/beeplo-options-XXXXXX";
    home = ::mkdtemp(name);
  }
  ~OptionsFileTest() override { std::filesystem::remove_all(home); }
  std::filesystem::path home;
};

TEST_F(OptionsFileTest, KeptOptionsComeBeforeTheCommandLineAndAreSkippedOnRequest) {
  using Action = LinuxOptions::Action;
  struct Case {
    const char* what;
    std::optional<std::string> file;  // "/" : a folder in its place
    std::vector<const char*> arguments;
    Action action;
    std::optional<int> pitch_hz;
    int volume_percent;
    std::string error;  // "@" is the file's path
  };
  // Holds what the reader must pass over or trim: a comment with an apostrophe in it, an empty
  // line, and spaces before and after an option. The two options use one spelling each, and
  // together they give 700 Hz and 40 percent.
  const std::string kept = "# the shack's sound card\n--pitch 700\n\n  --volume=40  \n";
  const Case cases[] = {
      {"no file", std::nullopt, {}, Action::run, std::nullopt, 100, ""},
      {"read", kept, {}, Action::run, 700, 40, ""},
      {"overridden", kept, {"--pitch", "800"}, Action::run, 800, 40, ""},
      {"overridden after =", kept, {"--volume=90"}, Action::run, 700, 90, ""},
      {"skipped", kept, {"--no-config"}, Action::run, std::nullopt, 100, ""},
      {"with the device list", kept, {"--list-devices"}, Action::list_devices, 700, 40, ""},
      {"an empty file", "", {}, Action::run, std::nullopt, 100, ""},
      {"the render's speed kept", "--wpm 20\n--pitch 700\n", {}, Action::run, 700, 100, ""},
      {"kept for a render",
       "--wpm 20\n--pitch 700\n",
       {"--render", "t.txt", "--output", "t.ogg"},
       Action::render,
       700,
       100,
       ""},
      {"a refused value",
       "--pitch 700\n# 2\n--volume 300\n",
       {},
       Action::usage_error,
       std::nullopt,
       100,
       "@:3: --volume: \"300\" is not a whole number from 0 to 100 (percent)"},
      {"a value missing",
       "--pitch\n",
       {},
       Action::usage_error,
       std::nullopt,
       100,
       "@:1: option '--pitch' needs a value"},
      {"not an option",
       "pitch 700\n",
       {},
       Action::usage_error,
       std::nullopt,
       100,
       "@:1: \"pitch 700\" is not a long option: give one a line, as on the command line "
       "(--pitch 700)"},
      {"an unknown option",
       "\n--bogus\n",
       {},
       Action::usage_error,
       std::nullopt,
       100,
       "@:2: unknown option '--bogus'"},
      {"an action",
       "--help\n",
       {},
       Action::usage_error,
       std::nullopt,
       100,
       "@:1: --help belongs on the command line; the file keeps options for running the "
       "program"},
      {"itself skipped",
       "--no-config\n",
       {},
       Action::usage_error,
       std::nullopt,
       100,
       "@:1: --no-config belongs on the command line, not in the file it skips"},
      {"a folder in its place",
       "/",
       {},
       Action::usage_error,
       std::nullopt,
       100,
       "cannot read @: it is not a regular file"},
      {"a broken file skipped", "/", {"--no-config", "--pitch", "500"}, Action::run, 500, 100, ""},
      {"a broken file with --help", "--bogus\n", {"--help"}, Action::help, std::nullopt, 100, ""},
      {"the command line's error first",
       kept,
       {"--pitch", "1"},
       Action::usage_error,
       std::nullopt,
       100,
       "--pitch: \"1\" is not a whole number from 300 to 1500 (Hz)"},
  };
  const std::filesystem::path path = home / ".config" / "beeplo" / "options";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts without the file or folder that the row before it left at the path.
    std::filesystem::remove_all(home / ".config");
    std::filesystem::create_directories(path.parent_path());
    // An optional without a value equals no string, so the row without a file takes neither
    // branch. The row with an empty string does hold a value and gets a file of no bytes.
    if (c.file == "/") {
      std::filesystem::create_directory(path);
    } else if (c.file) {
      // The stream is a temporary: it is closed at the end of the statement, so the text is in the
      // file before the options are read.
      std::ofstream(path) << *c.file;
    }
    std::vector<const char*> arguments = c.arguments;
    arguments.insert(arguments.begin(), "beeplo");
    // The null pointer is the configuration folder setting, left unset, so the path is built from
    // the temporary home. The environment of the test run has no say in it.
    const LinuxOptions options = linux_options_with_file(static_cast<int>(arguments.size()),
                                                         arguments.data(), nullptr, home.c_str());
    EXPECT_EQ(options.action, c.action);
    std::string error = c.error;
    if (const auto at = error.find('@'); at != std::string::npos) {
      error.replace(at, 1, path.string());
    }
    EXPECT_EQ(options.error, error);
    // The sound settings are not compared after a usage error, so the pitch and volume in those
    // rows merely fill their places.
    if (c.action != Action::usage_error) {
      EXPECT_EQ(options.devices.sound, (SoundChoice{c.pitch_hz, c.volume_percent}));
    }
  }
}

TEST_F(OptionsFileTest, AValueIsTheRestOfItsLineAndEveryLongOptionIsKept) {
  std::vector<OptionsFileLine> lines;
  std::string error;
  // A value given after a space runs to the end of its line, with its own spaces and colons, and
  // becomes a second argument; with an equals sign the line stays one argument. A # inside a line
  // belongs to the value, the carriage return is dropped, and the last line needs no line end. The
  // comment yields no entry but is counted, hence 1, 2 and 4.
  ASSERT_TRUE(
      options_file_parse("--audio device:HDA Intel PCH: ALC892 Analog\r\n"
                         "--com1=/dev/serial/by-id/usb-FTDI#1\n"
                         "\t# a comment\n--list-devices",
                         lines, error))
      << error;
  EXPECT_EQ(lines, (std::vector<OptionsFileLine>{
                       {1, {"--audio", "device:HDA Intel PCH: ALC892 Analog"}},
                       {2, {"--com1=/dev/serial/by-id/usb-FTDI#1"}},
                       {4, {"--list-devices"}},
                   }));
}

TEST(OptionsFilePath, TheXdgConfigFolderElseTheHomesConfigFolder) {
  EXPECT_EQ(options_file_path("/x/conf", "/home/op"), "/x/conf/beeplo/options");
  EXPECT_EQ(options_file_path(nullptr, "/home/op"), "/home/op/.config/beeplo/options");
  // Set but empty counts as not set.
  EXPECT_EQ(options_file_path("", "/home/op"), "/home/op/.config/beeplo/options");
  EXPECT_EQ(options_file_path("relative", "/home/op"), "/home/op/.config/beeplo/options")
      << "a relative XDG_CONFIG_HOME is ignored";
  // With neither folder known there is no path at all, rather than one relative to the current
  // folder; an empty home counts as none too.
  EXPECT_EQ(options_file_path(nullptr, nullptr), std::nullopt);
  EXPECT_EQ(options_file_path(nullptr, ""), std::nullopt);
}

}  // namespace
}  // namespace beeplo::platform
