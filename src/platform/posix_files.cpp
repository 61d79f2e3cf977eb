#include "platform/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace beeplo::platform {

using FileWrite = Machine::FileWrite;

PosixFileCalls& posix_file_calls() {
  static PosixFileCalls calls{::read, ::write, ::fsync, ::close, ::rename};
  return calls;
}

namespace {

PosixFileCalls& calls() { return posix_file_calls(); }

// Closes a descriptor whose failure no longer matters, keeping errno.
void close_quietly(int fd) {
  const int error = errno;
  ::close(fd);
  errno = error;
}

// Removes a temporary file, keeping errno (the cause of the failure).
void unlink_quietly(const std::string& path) {
  const int error = errno;
  ::unlink(path.c_str());
  errno = error;
}

// `result`, with errno set to `error`.
template <typename T>
T failed(T result, int error) {
  errno = error;
  return result;
}

bool has_write_permission(const struct stat& status) {
  return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Writes all bytes, retrying after interruptions; false on any error.
bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = calls().write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads from the start of an open file until `into` is full, the file ends
// or reading fails.
Machine::FileRead read_start(int fd, std::span<std::uint8_t> into) {
  Machine::FileRead result;
  while (result.bytes_read < into.size()) {
    const ssize_t n =
        calls().read(fd, into.data() + result.bytes_read, into.size() - result.bytes_read);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.read_error = true;
      break;
    }
    if (n == 0) break;
    result.bytes_read += static_cast<std::size_t>(n);
  }
  return result;
}

// The path with its symbolic links resolved when it names an existing link,
// so that replacing the file keeps the link.
std::string resolved_target(const std::string& path) {
  struct stat link_status {};
  if (::lstat(path.c_str(), &link_status) != 0 || !S_ISLNK(link_status.st_mode)) return path;
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) != nullptr) return buffer;
  // A dangling link: replace what it points at.
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
  if (n <= 0) return path;
  buffer[n] = '\0';
  std::string target(buffer);
  if (target.front() == '/') return target;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
}

// Writes the bytes over the start of the file and cuts it after them, then
// flushes it to disk. Used where the file cannot be replaced: a device or a
// pipe, a file with other names (hard links) that must see the new content,
// a file in a folder that cannot be written. Writing before cutting leaves
// as much of the old content as possible when the write fails.
FileWrite write_in_place(const std::string& path, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return FileWrite::not_created;  // errno tells why
  struct stat status {};
  bool ok = ::fstat(fd, &status) == 0 && write_all(fd, bytes);
  if (ok && S_ISREG(status.st_mode)) {
    ok = ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && calls().fsync(fd) == 0;
  }
  if (!ok) {
    close_quietly(fd);
    return FileWrite::write_failed;
  }
  return calls().close(fd) == 0 ? FileWrite::written : FileWrite::write_failed;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Makes a temporary file of a replacement under a name where no file is,
// with the mode (and, where the process may, the owner) of the file it
// replaces. -1 with errno set when it cannot be made.
int temporary_open(const std::string& temporary, const struct stat* old) {
  const mode_t mode = old != nullptr ? (old->st_mode & 07777) : 0666;
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  if (old != nullptr) {
    // open() applied the umask: the old file's mode exactly, and its owner.
    struct stat made {};
    const bool same_owner =
        ::fstat(fd, &made) == 0 && made.st_uid == old->st_uid && made.st_gid == old->st_gid;
    if (::fchmod(fd, mode) != 0 || (!same_owner && ::fchown(fd, old->st_uid, old->st_gid) != 0)) {
      close_quietly(fd);
      unlink_quietly(temporary);
      return -1;
    }
  }
  return fd;
}

// How the temporary file of a replacement is named.
enum class TemporaryName {
  // Always posix_file_temporary_name: the program's own files, where what
  // a killed save left under it goes first.
  fixed,
  // A new name beside the file each time, where no file is: the operator's
  // files, whose folder may hold anything.
  unique,
};

std::uint64_t mixed(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

constexpr std::string_view unique_mark = ".beeplo-";
constexpr std::size_t unique_digits = 8;

// Whether `entry` is the name of a temporary file of replacing the file
// named `name`: the name, the mark and eight hex digits.
bool unique_temporary_of(std::string_view entry, std::string_view name) {
  if (entry.size() != name.size() + unique_mark.size() + unique_digits) return false;
  if (!entry.starts_with(name) || entry.substr(name.size(), unique_mark.size()) != unique_mark) {
    return false;
  }
  return std::all_of(entry.end() - unique_digits, entry.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes what saves of `target` that were killed left beside it: the
// temporary files of its name that no live save holds (each save holds a
// lock on its temporary file until it is renamed or removed).
void leftovers_remove(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const int error = errno;
  DIR* entries = ::opendir(folder.c_str());
  if (entries == nullptr) {
    errno = error;
    return;
  }
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(entries)) {
    if (unique_temporary_of(entry->d_name, name)) found.emplace_back(entry->d_name);
  }
  ::closedir(entries);
  for (const std::string& leftover : found) {
    const std::string path = (slash == std::string::npos ? "" : folder) + leftover;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  errno = error;
}

// The temporary file of replacing `target`, opened; its name in
// `temporary`. -1 with errno set when it cannot be made.
int temporary_create(const std::string& target, const struct stat* old, TemporaryName naming,
                     std::string& temporary) {
  if (naming == TemporaryName::fixed) {
    temporary = posix_file_temporary_name(target);
    // O_EXCL then makes sure that nothing else (a link put there meanwhile)
    // is written through.
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return -1;
    return temporary_open(temporary, old);
  }
  static std::atomic<std::uint64_t> made{0};
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t seed = (static_cast<std::uint64_t>(::getpid()) << 40) ^
                       static_cast<std::uint64_t>(now.tv_nsec) ^
                       (static_cast<std::uint64_t>(now.tv_sec) << 20) ^ (made.fetch_add(1) << 56);
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = mixed(seed);
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, ".beeplo-%08x", static_cast<unsigned>(seed >> 32));
    temporary = target + suffix;
    const int fd = temporary_open(temporary, old);
    // Held while it is written, so that no other save takes it for the
    // leftover of a killed one.
    if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return failed(-1, EEXIST);
}

// Whether a failure to make the temporary file or to rename it means that
// the folder cannot take a new file (rather than that the disk failed).
bool folder_refuses(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == EBUSY || error == EXDEV ||
         error == EISDIR || error == EEXIST || error == ENOTDIR || error == ELOOP;
}

}  // namespace

std::optional<Machine::FileRead> posix_file_read_existing(const std::string& path,
                                                          std::span<std::uint8_t> into) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !has_write_permission(status)) {
    ::close(fd);
    return std::nullopt;
  }
  const Machine::FileRead result = read_start(fd, into);
  ::close(fd);
  return result;
}

std::optional<Machine::FileRead> posix_file_read_start(const std::string& path,
                                                       std::span<std::uint8_t> into) {
  // Not blocking, so that a pipe in the file's place cannot hold the
  // program up before it is seen not to be a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  const Machine::FileRead result = read_start(fd, into);
  ::close(fd);
  return result;
}

std::optional<std::string> posix_file_read(const std::string& path, std::size_t bytes_max) {
  // Not blocking, so that a pipe or a device in the file's place cannot
  // hold the program up before it is seen not to be a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
            static_cast<std::uint64_t>(status.st_size) <= bytes_max;
  std::string bytes;
  if (ok) bytes.reserve(static_cast<std::size_t>(status.st_size));
  // Up to the end of the file, which may have grown since it was looked at.
  char buffer[65536];
  while (ok) {
    const ssize_t n = calls().read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = bytes.size() + static_cast<std::size_t>(n) <= bytes_max;
    if (ok) bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

std::optional<std::uint64_t> posix_file_size(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

std::string posix_file_temporary_name(const std::string& path) { return path + ".tmp"; }

namespace {

// Writes the file whole, through a temporary file named by `naming`.
FileWrite replace_whole(const std::string& path, std::span<const std::uint8_t> bytes,
                        TemporaryName naming) {
  if (path.empty()) return failed(FileWrite::not_created, ENOENT);
  const std::string target = resolved_target(path);
  struct stat status {};
  const bool exists = ::stat(target.c_str(), &status) == 0;
  if (exists) {
    if (S_ISDIR(status.st_mode)) return failed(FileWrite::not_created, EISDIR);
    if (!S_ISREG(status.st_mode)) return write_in_place(target, bytes);
    if (!has_write_permission(status)) return failed(FileWrite::not_created, EACCES);
    if (::access(target.c_str(), W_OK) != 0) return FileWrite::not_created;
    // Every name of the file is to see the new content.
    if (status.st_nlink > 1) return write_in_place(target, bytes);
  } else if (errno != ENOENT) {
    return FileWrite::not_created;
  }

  if (naming == TemporaryName::unique) leftovers_remove(target);
  std::string temporary;
  const int fd = temporary_create(target, exists ? &status : nullptr, naming, temporary);
  if (fd < 0) {
    // A folder that takes no new file may still hold a file that can be
    // written: then the file is written in place.
    return exists && folder_refuses(errno) ? write_in_place(target, bytes) : FileWrite::not_created;
  }
  // A descriptor of the temporary file's own keeps its lock until it is
  // renamed or removed, past the close that tells whether it was written.
  struct Held {
    int fd;
    ~Held() {
      if (fd >= 0) close_quietly(fd);
    }
  } const held{naming == TemporaryName::unique ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1};
  bool ok = write_all(fd, bytes) && calls().fsync(fd) == 0;
  if (!ok) close_quietly(fd);
  ok = ok && calls().close(fd) == 0;
  if (!ok) {
    // The disk failed: the old file stays as it was.
    unlink_quietly(temporary);
    return FileWrite::write_failed;
  }
  if (calls().rename(temporary.c_str(), target.c_str()) != 0) {
    unlink_quietly(temporary);
    // A file that cannot be renamed over (a mount point, say) is written
    // in place.
    return exists && folder_refuses(errno) ? write_in_place(target, bytes)
                                           : FileWrite::write_failed;
  }
  // Make the rename itself durable.
  const int folder_fd = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return FileWrite::written;
}

}  // namespace

bool posix_file_replace(const std::string& path, std::span<const std::uint8_t> bytes) {
  return replace_whole(path, bytes, TemporaryName::fixed) == FileWrite::written;
}

FileWrite posix_file_write(const std::string& path, std::span<const std::uint8_t> bytes) {
  return replace_whole(path, bytes, TemporaryName::unique);
}

namespace {

std::string absolute(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  char* here = ::getcwd(nullptr, 0);
  if (here == nullptr) return path;
  std::string result(here);
  std::free(here);
  if (result.back() != '/') result += '/';
  return result + path;
}

// The name a missing file would get: its folder resolved (when it exists),
// and a dangling symbolic link followed to what it names.
std::string resolved_name(const std::string& path, int links_left = 8) {
  const std::string full = absolute(path);
  struct stat link {};
  if (links_left > 0 && ::lstat(full.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(full.c_str(), target, sizeof target - 1);
    if (n > 0) {
      target[n] = '\0';
      const std::string folder = full.substr(0, full.rfind('/') + 1);
      return resolved_name(target[0] == '/' ? std::string(target) : folder + target,
                           links_left - 1);
    }
  }
  const std::size_t slash = full.rfind('/');
  const std::string folder = full.substr(0, slash + 1);
  const std::string name = full.substr(slash + 1);
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved) == nullptr) return full;
  std::string result(resolved);
  if (result.back() != '/') result += '/';
  return result + name;
}

}  // namespace

FileIdentity file_identity(const std::string& path) {
  FileIdentity identity;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
  } else {
    identity.name = resolved_name(path);
  }
  return identity;
}

bool posix_file_update_shared(const std::string& path, std::size_t bytes_max,
                              const Machine::FileUpdate& update) {
  const std::size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    while (::flock(folder_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  bool written = false;
  if (const std::optional<std::string> text = update(posix_file_read(path, bytes_max))) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text->data());
    written = posix_file_write(path, std::span(bytes, text->size())) == Machine::FileWrite::written;
  }
  if (folder_fd >= 0) ::close(folder_fd);  // and with it the lock
  return written;
}

}  // namespace beeplo::platform
