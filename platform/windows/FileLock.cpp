#include "platform/FileLock.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <thread>

#include "platform/windows/SystemError.h"

namespace {

// Windows handles keep to 32 bits, so that 32- and 64-bit programs can share them.
int HandleAsNumber(HANDLE handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)); }
HANDLE NumberAsHandle(int number) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(number)); }  // NOLINT

}  // namespace

// The lock file is never removed: removing it while another process waits
// on it would let two processes each hold a lock on a different file. A
// link in its place is not followed.
ExclusiveFileLock::ExclusiveFileLock(const std::string& path, const LockWait& wait) : lockPath(LockPathFor(path)) {
  HANDLE const file = CreateFileW(WidePath(lockPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = LastErrorAsErrno();
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait.patience;
  for (;;) {
    OVERLAPPED whole{};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
      descriptor = HandleAsNumber(file);
      state = State::Held;
      return;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) {
      error = LastErrorAsErrno();
      break;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      state = State::Busy;
      break;
    }
    if (wait.keepAlive && !wait.keepAlive()) {
      state = State::Stopped;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    std::this_thread::sleep_for(std::max(std::chrono::milliseconds(1), std::min(kRetryPause, left)));
  }
  CloseHandle(file);
}

ExclusiveFileLock::~ExclusiveFileLock() {
  if (descriptor >= 0) {
    // Closing releases the lock.
    CloseHandle(NumberAsHandle(descriptor));
  }
}
