#include "platform/FileLock.h"

#include <algorithm>
#include <utility>

#include "platform/LockFilePrimitives.h"
#include "platform/Paths.h"

std::string LockPathFor(const std::string& path) {
  const std::string name = FileNameOf(path);
  return path.substr(0, path.size() - name.size()) + "." + name + ".lock";
}

// The lock file is never removed: removing it while another process waits
// on it would let two processes each hold a lock on a different file.
ExclusiveFileLock::ExclusiveFileLock(const std::string& path, const LockWait& wait) : lockPath(LockPathFor(path)) {
  OwnedLockFile file = OpenLockFile(lockPath, error);
  if (!file) {
    return;
  }
  const auto deadline = LockClockNow() + wait.patience;
  for (;;) {
    switch (TryLockFile(*file, error)) {
      case LockTry::Taken:
        held = std::move(file);
        state = State::Held;
        return;
      case LockTry::Failed:
        return;
      case LockTry::HeldElsewhere:
        break;
    }
    const auto now = LockClockNow();
    if (now >= deadline) {
      state = State::Busy;
      return;
    }
    if (wait.keepAlive && !wait.keepAlive()) {
      state = State::Stopped;
      return;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - LockClockNow());
    LockPause(std::max(std::chrono::milliseconds(1), std::min(kRetryPause, left)));
  }
}
