#include "platform/linux/linux_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace beeplo::platform {
namespace {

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
    const LinuxOptions options = parse({"--help", wrong});
    EXPECT_EQ(options.action, LinuxOptions::Action::usage_error) << wrong;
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
  const LinuxOptions options = parse({"--com1", "fifo:/tmp/key", "--com2=/dev/ttyUSB0", "--audio",
                                      "wav:side.wav", "--trace=run.trace"});
  ASSERT_EQ(options.action, LinuxOptions::Action::run) << options.error;
  EXPECT_EQ(options.devices.com1, (ComDeviceChoice{ComDeviceChoice::Kind::fifo, "/tmp/key"}));
  EXPECT_EQ(options.devices.com2, (ComDeviceChoice{ComDeviceChoice::Kind::serial, "/dev/ttyUSB0"}));
  EXPECT_EQ(options.devices.audio, (AudioChoice{AudioChoice::Kind::wav, "side.wav"}));
  EXPECT_EQ(options.devices.trace_path, "run.trace");
  EXPECT_EQ(parse({}).devices.com1.kind, ComDeviceChoice::Kind::mouse);
}

TEST(LinuxOptions, ABadDeviceValueIsAUsageErrorThatSaysWhy) {
  struct Case {
    std::vector<const char*> arguments;
    const char* error;
  };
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
    const std::size_t end = help.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "the text ends with a line end";
    EXPECT_LT(end - at, 80U) << help.substr(at, end - at);
    at = end + 1;
  }
  for (const char* device_option : {"--com1", "--com2", "--audio", "--trace"}) {
    EXPECT_NE(help.find(device_option), std::string::npos) << device_option;
    EXPECT_NE(linux_usage_line().find(device_option), std::string::npos) << device_option;
  }
  EXPECT_EQ(linux_version_text().rfind("beeplo ", 0), 0U);
}

TEST(LinuxOptions, TheListsOfTheContestTrainerAreNamedLikeTheDevices) {
  const LinuxOptions options = parse({"--calls", "my.scp", "--countries=cty.dat"});
  ASSERT_EQ(options.action, LinuxOptions::Action::run) << options.error;
  EXPECT_EQ(options.data_files, (Machine::DataFiles{"my.scp", "cty.dat"}));
  EXPECT_EQ(parse({}).data_files, Machine::DataFiles{});
  for (const std::vector<const char*>& wrong :
       {std::vector<const char*>{"--calls="}, std::vector<const char*>{"--countries"}}) {
    const LinuxOptions refused = parse(wrong);
    EXPECT_EQ(refused.action, LinuxOptions::Action::usage_error) << wrong[0];
    EXPECT_NE(refused.error.find(std::string(wrong[0]).substr(0, 7)), std::string::npos)
        << refused.error;
  }
  for (const char* name : {"--calls", "--countries"}) {
    EXPECT_NE(linux_help_text().find(name), std::string::npos) << name;
    EXPECT_NE(linux_usage_line().find(name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace beeplo::platform
