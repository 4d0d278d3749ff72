#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include "platform/posix/Retry.h"
#include "platform/posix/SystemCalls.h"

namespace {

std::string LockPathFor(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + ".lock";
}

}  // namespace

// The lock file is never removed: removing it while another process waits
// on it would let two processes each hold a lock on a different file.
ExclusiveFileLock::ExclusiveFileLock(const std::string& path) {
  SystemCalls& sys = CurrentSystemCalls();
  const std::string lockPath = LockPathFor(path);
  const int fd = RetryOnInterrupt([&] { return sys.Open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666); });
  if (fd < 0) {
    return;
  }
  if (RetryOnInterrupt([&] { return sys.Flock(fd, LOCK_EX); }) < 0) {
    sys.Close(fd);
    return;
  }
  descriptor = fd;
}

ExclusiveFileLock::~ExclusiveFileLock() {
  if (descriptor >= 0) {
    // Closing releases the lock.
    CurrentSystemCalls().Close(descriptor);
  }
}
