#pragma once

#include <chrono>
#include <string>

#include "platform/FileLock.h"

// What each platform gives the lock's wait (FileLock.cpp), which is the
// same on every platform.

// Opens the lock file at `lockPath`, making it if need be but never
// following a link in its place; null with `error` (an errno value) when it
// cannot.
OwnedLockFile OpenLockFile(const std::string& lockPath, int& error);

enum class LockTry { Taken, HeldElsewhere, Failed };
// Tries once to take the lock, without waiting; `error` (an errno value)
// says why for Failed.
LockTry TryLockFile(LockFileHandle& file, int& error);

// The clock the wait is measured on, and a pause on it.
std::chrono::steady_clock::time_point LockClockNow();
void LockPause(std::chrono::milliseconds duration);
