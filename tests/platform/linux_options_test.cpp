/*
 * Checks how the command line becomes an action or a usage error, and that the help and version
 * texts fit the options. The parser is called directly, so no program is started.
 */
#include "platform/linux_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace beeplo::platform {
namespace {

// Puts the program's name first, where main's arguments have it, so the cases list only what a
// user types.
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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.arguments).action, c.action) << c.arguments.size();
  }
}

TEST(LinuxOptions, AnythingElseIsAUsageErrorNamingTheArgument) {
  for (const char* wrong : {"-h", "--HELP", "--help=yes", "-", "--", "BEEPLO.INI", ""}) {
    // The valid --help comes first, so this also shows that a wrong argument outranks an action
    // already chosen.
    const LinuxOptions options = parse({"--help", wrong});
    EXPECT_EQ(options.action, LinuxOptions::Action::usage_error) << wrong;
    // With the quotes, even the empty argument leaves something to find: ''.
    EXPECT_NE(options.error.find(std::string("'") + wrong + "'"), std::string::npos)
        << options.error;
  }
}

TEST(LinuxOptions, HelpNamesEveryOption) {
  const std::string help = linux_help_text();
  // rfind from position 0 can match only at the start, so this means "begins with".
  EXPECT_EQ(help.rfind(linux_usage_line(), 0), 0U);
  EXPECT_NE(help.find("--help"), std::string::npos);
  EXPECT_NE(help.find("--version"), std::string::npos);
  EXPECT_EQ(linux_version_text().rfind("beeplo ", 0), 0U);
}

}  // namespace
}  // namespace beeplo::platform
