// Leaving the built program the way an operator does, from its main menu:
// x, the exit question answered y, and the program ending with status 0.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <functional>
#include <optional>

#include "e2e/pty_terminal.h"

namespace beeplo::e2e {

// `type_key` types one key as the terminal does (by default its byte; a
// terminal speaking the keyboard protocol sends a press and a release).
inline void exit_from_main_menu(PtyTerminal& t,
                                const std::function<void(char)>& type_key = nullptr) {
  const auto type = [&](char key) {
    if (type_key) {
      type_key(key);
    } else {
      t.type(std::string(1, key));
    }
  };
  ASSERT_TRUE(t.wait_for_text("B E  -  E P  -  L O")) << t.screen_text();
  type('x');
  ASSERT_TRUE(t.wait_for_text("Exit Program (y/n)")) << t.screen_text();
  type('y');
  const std::optional<int> status = t.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

}  // namespace beeplo::e2e
