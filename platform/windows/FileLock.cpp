/*
 * Implements the lock file steps with an exclusive Windows lock on an open file: open, try once
 * without waiting, close. Clock and pause go through WindowsCalls as the file calls do, so time
 * and files come from the same set of calls.
 */
#include <windows.h>

#include "platform/LockFilePrimitives.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/WindowsCalls.h"

struct LockFileHandle {
  HANDLE file;
};

void LockFileClose::operator()(LockFileHandle* handle) const {
  const std::unique_ptr<LockFileHandle> owned(handle);
  CurrentWindowsCalls().Close(owned->file);
}

// A link in the lock file's place is not followed.
OwnedLockFile OpenLockFile(const std::string& lockPath, int& error) {
  // Full sharing lets several processes hold the file open at once; only the lock taken later
  // keeps them apart. OPEN_ALWAYS makes the file when it is missing.
  HANDLE const file = CurrentWindowsCalls().Create(WidePath(lockPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_ALWAYS,
                                                   FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT);
  if (file == INVALID_HANDLE_VALUE) {
    error = LastErrorAsErrno();
    return nullptr;
  }
  return OwnedLockFile(std::make_unique<LockFileHandle>(LockFileHandle{file}).release());
}

LockTry TryLockFile(LockFileHandle& file, int& error) {
  if (CurrentWindowsCalls().Lock(file.file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY)) {
    return LockTry::Taken;
  }
  // Either code means the lock is held elsewhere, which is no failure: `error` stays unset.
  if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING) {
    return LockTry::HeldElsewhere;
  }
  error = LastErrorAsErrno();
  return LockTry::Failed;
}

std::chrono::steady_clock::time_point LockClockNow() { return CurrentWindowsCalls().Now(); }

void LockPause(std::chrono::milliseconds duration) { CurrentWindowsCalls().Sleep(duration); }
