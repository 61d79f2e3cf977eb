// The file functions' system calls with one of them failing, as a full or
// failing disk makes it fail: for tests of what a save or a read does then.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/posix_files.h"

namespace beeplo::testing {

enum class FileCall { read, write, fsync, close, rename };

inline std::string file_call_name(FileCall call) {
  switch (call) {
    case FileCall::read:
      return "read";
    case FileCall::write:
      return "write";
    case FileCall::fsync:
      return "fsync";
    case FileCall::close:
      return "close";
    case FileCall::rename:
      return "rename";
  }
  return "?";
}

// The error each call fails with: ENOSPC for write, EIO for the others.
inline int file_call_error(FileCall call) { return call == FileCall::write ? ENOSPC : EIO; }

// The system's calls with `call` failing every time (a close that fails has
// still closed its descriptor).
inline platform::PosixFileCalls file_calls_failing(FileCall call) {
  platform::PosixFileCalls calls = platform::posix_file_calls();
  switch (call) {
    case FileCall::read:
      calls.read = [](int, void*, std::size_t) -> ssize_t {
        errno = EIO;
        return -1;
      };
      break;
    case FileCall::write:
      calls.write = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
      };
      break;
    case FileCall::fsync:
      calls.fsync = [](int) {
        errno = EIO;
        return -1;
      };
      break;
    case FileCall::close:
      calls.close = [](int fd) {
        ::close(fd);
        errno = EIO;
        return -1;
      };
      break;
    case FileCall::rename:
      calls.rename = [](const char*, const char*) {
        errno = EIO;
        return -1;
      };
      break;
  }
  return calls;
}

}  // namespace beeplo::testing
