#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// How long a lock is waited for, and what runs between tries.
struct LockWait {
  std::chrono::milliseconds patience{5000};
  // Runs between tries, so that a window stays alive while it waits; false
  // stops the wait at once (the window was asked to end). None: the wait
  // only sleeps.
  std::function<bool()> keepAlive;
};

// The hidden lock file beside `path`: ".<name>.lock" in its folder.
std::string LockPathFor(const std::string& path);

// The lock file as a platform holds it open; each platform defines it.
struct LockFileHandle;
struct LockFileClose {
  // Closing releases the lock.
  void operator()(LockFileHandle* handle) const;
};
using OwnedLockFile = std::unique_ptr<LockFileHandle, LockFileClose>;

// An exclusive lock, held by this object, on the hidden lock file beside
// `path` (".<name>.lock"), so that processes that read, change and replace
// `path` take turns. The lock is tried without blocking, again and again
// with short pauses, for `wait.patience` at most.
class ExclusiveFileLock {
 public:
  enum class State {
    Held,      // this object holds the lock
    Busy,      // another process held it for the whole wait
    Stopped,   // the keep-alive call stopped the wait
    Unusable,  // the lock file cannot be opened or locked: Error() says why
  };

  ExclusiveFileLock(const std::string& path, const LockWait& wait);
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

  State Outcome() const { return state; }
  bool Held() const { return state == State::Held; }
  // The errno value of what failed, for Unusable.
  int Error() const { return error; }
  const std::string& LockPath() const { return lockPath; }

  // The pause between two tries.
  static constexpr std::chrono::milliseconds kRetryPause{20};

 private:
  std::string lockPath;
  State state = State::Unusable;
  int error = 0;
  OwnedLockFile held;
};
