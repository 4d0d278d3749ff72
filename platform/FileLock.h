#pragma once

#include <string>

// An exclusive lock, held by this object, on the hidden lock file beside
// `path` (".<name>.lock"), so that processes that read, change and replace
// `path` take turns. Waits until the lock is free. Without a lock file (a
// folder that cannot be written) no lock is held; `Held()` tells.
class ExclusiveFileLock {
 public:
  explicit ExclusiveFileLock(const std::string& path);
  ~ExclusiveFileLock();
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

  bool Held() const { return descriptor >= 0; }

 private:
  int descriptor = -1;
};
