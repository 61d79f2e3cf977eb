// The manual page says what the program does at its end: its exit statuses
// and the signals that end it as its exit does. Both are read from the page
// and held against the program's own.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/linux_main.h"
#include "platform/linux/linux_options.h"
#include "platform/linux/terminal_rescue.h"

namespace beeplo::platform {
namespace {

// The lines of the manual page's section `name`, up to the next section.
std::vector<std::string> section_lines(const std::string& name) {
  std::ifstream page(BEEPLO_MAN_PAGE);
  EXPECT_TRUE(page) << BEEPLO_MAN_PAGE;
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(page, line);) {
    if (line.starts_with(".SH ")) {
      inside = line == ".SH " + name;
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

TEST(ManualPage, ListsTheExitStatusesTheProgramHasAndNoOther) {
  const std::vector<std::string> lines = section_lines("EXIT STATUS");
  std::set<int> listed;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] == ".TP" && lines[i + 1].starts_with(".B ")) {
      listed.insert(std::stoi(lines[i + 1].substr(3)));
    }
  }
  // 0: saved; 255: the settings could not be saved (its -1 as a status).
  const std::set<int> program = {
      0, 255, no_terminal_status, usage_error_status, internal_error_status, resource_status};
  EXPECT_EQ(listed, program);
}

TEST(ManualPage, NamesTheSignalsThatEndTheProgramAsItsExitDoes) {
  const std::vector<std::string> lines = section_lines("EXIT STATUS");
  std::string text;
  for (const std::string& line : lines) text += line + " ";
  const std::size_t sentence = text.find("end the program as its exit does");
  ASSERT_NE(sentence, std::string::npos) << text;
  const std::size_t start = text.rfind(".PP", sentence);
  ASSERT_NE(start, std::string::npos);
  std::set<std::string> named;
  const std::string before = text.substr(start, sentence - start);
  const std::regex signal_name("SIG[A-Z]+");
  for (auto it = std::sregex_iterator(before.begin(), before.end(), signal_name);
       it != std::sregex_iterator(); ++it) {
    named.insert(it->str());
  }
  std::set<std::string> program;
  for (const int s : shutdown_signals) program.insert(std::string("SIG") + ::sigabbrev_np(s));
  EXPECT_EQ(named, program);
}

}  // namespace
}  // namespace beeplo::platform
