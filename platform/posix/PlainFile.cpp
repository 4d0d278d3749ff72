/*
 * Reads the bytes of a path that leads to a regular file, links followed. The file is opened first
 * and its type checked on the open descriptor, so the file checked is the file read. ReadToEnd
 * then draws the bytes through a callback, while Descriptor keeps the file open until the function
 * returns.
 */
#include "platform/PlainFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "platform/ReadToEnd.h"
#include "platform/posix/Retry.h"
#include "platform/posix/SystemCalls.h"

namespace {

// Owns one descriptor and closes it unless it is negative; a copy would close the same number
// twice.
class Descriptor {
 public:
  Descriptor(SystemCalls& sys, int fd) : sys(sys), fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) {
      sys.Close(fd);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd; }

 private:
  SystemCalls& sys;
  int fd;
};

}  // namespace

PlainFileRead ReadPlainFile(const std::string& path, std::uint64_t limit, std::string& bytes) {
  SystemCalls& sys = CurrentSystemCalls();
  PlainFileRead result;
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, as the type is
  // known only afterwards.
  const Descriptor file(sys, RetryOnInterrupt([&] { return sys.Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0); }));
  struct stat status {};
  if (file.Get() < 0) {
    // Kept before Stat, which may change errno.
    const int error = errno;
    // A plain file that is there but cannot be opened is unreadable; a
    // missing one (or a dangling link) is simply not there.
    if (sys.Stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      result.state = PlainFileRead::State::Unreadable;
      result.error = error;
    }
    return result;
  }
  if (sys.Fstat(file.Get(), &status) != 0) {
    result.state = PlainFileRead::State::Unreadable;
    result.error = errno;
    return result;
  }
  if (!S_ISREG(status.st_mode)) {
    // A folder or device leaves the result in its default state, just as a missing file does.
    return result;
  }
  return ReadToEnd(static_cast<std::uint64_t>(status.st_size), limit, bytes, [&](char* buffer, std::size_t room, int& error) -> std::int64_t {
    const ssize_t got = RetryOnInterrupt([&] { return sys.Read(file.Get(), buffer, room); });
    // Copied after a successful read too, so it means something only when got is negative.
    error = errno;
    return got;
  });
}

bool IsPlainFile(const std::string& path) {
  struct stat status {};
  return CurrentSystemCalls().Stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}
