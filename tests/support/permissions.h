// Tests run as root, for whom permission bits do not apply: this runs a
// piece of a test where they do.
#pragma once

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace beeplo::testing {

// Runs `body` in a child process in which permission bits apply to root as
// to anyone (without CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH); its result.
inline bool in_child_bound_by_permissions(const std::function<bool()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) ::_exit(2);
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    if (::syscall(SYS_capset, &header, data) != 0) ::_exit(2);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return false;
  EXPECT_NE(WEXITSTATUS(status), 2) << "capabilities not dropped";
  return WEXITSTATUS(status) == 0;
}

}  // namespace beeplo::testing
