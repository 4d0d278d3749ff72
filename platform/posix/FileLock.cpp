#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/Retry.h"
#include "platform/posix/SystemCalls.h"

// The lock file is never removed: removing it while another process waits
// on it would let two processes each hold a lock on a different file. It is
// never followed if it is a link either, so that whoever can write the
// folder cannot make Quorel create or lock a file elsewhere.
ExclusiveFileLock::ExclusiveFileLock(const std::string& path, const LockWait& wait) : lockPath(LockPathFor(path)) {
  SystemCalls& sys = CurrentSystemCalls();
  const int fd = RetryOnInterrupt(
      [&] { return sys.Open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666); });
  if (fd < 0) {
    error = errno;
    return;
  }
  const auto deadline = sys.Now() + wait.patience;
  for (;;) {
    if (RetryOnInterrupt([&] { return sys.Flock(fd, LOCK_EX | LOCK_NB); }) == 0) {
      descriptor = fd;
      state = State::Held;
      return;
    }
    if (errno != EWOULDBLOCK) {
      error = errno;
      break;
    }
    const auto now = sys.Now();
    if (now >= deadline) {
      state = State::Busy;
      break;
    }
    if (wait.keepAlive && !wait.keepAlive()) {
      state = State::Stopped;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - sys.Now());
    sys.Sleep(std::max(std::chrono::milliseconds(1), std::min(kRetryPause, left)));
  }
  sys.Close(fd);
}

ExclusiveFileLock::~ExclusiveFileLock() {
  if (descriptor >= 0) {
    // Closing releases the lock.
    CurrentSystemCalls().Close(descriptor);
  }
}
