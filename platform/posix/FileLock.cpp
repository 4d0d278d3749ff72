#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/LockFilePrimitives.h"
#include "platform/posix/Retry.h"
#include "platform/posix/SystemCalls.h"

struct LockFileHandle {
  int fd;
};

void LockFileClose::operator()(LockFileHandle* handle) const {
  const std::unique_ptr<LockFileHandle> owned(handle);
  CurrentSystemCalls().Close(owned->fd);
}

// A link in the lock file's place is never followed, so that whoever can
// write the folder cannot make Quorel create or lock a file elsewhere.
OwnedLockFile OpenLockFile(const std::string& lockPath, int& error) {
  SystemCalls& sys = CurrentSystemCalls();
  const int fd = RetryOnInterrupt(
      [&] { return sys.Open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666); });
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  return OwnedLockFile(std::make_unique<LockFileHandle>(LockFileHandle{fd}).release());
}

LockTry TryLockFile(LockFileHandle& file, int& error) {
  SystemCalls& sys = CurrentSystemCalls();
  if (RetryOnInterrupt([&] { return sys.Flock(file.fd, LOCK_EX | LOCK_NB); }) == 0) {
    return LockTry::Taken;
  }
  if (errno == EWOULDBLOCK) {
    return LockTry::HeldElsewhere;
  }
  error = errno;
  return LockTry::Failed;
}

std::chrono::steady_clock::time_point LockClockNow() { return CurrentSystemCalls().Now(); }

void LockPause(std::chrono::milliseconds duration) { CurrentSystemCalls().Sleep(duration); }
