/*
 * Forwards each file-system call to the POSIX function behind it, unless a substitute is
 * installed. ScopedSystemCalls swaps the current pointer and later restores the one it found, so
 * nested scopes must end in reverse order.
 */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/SystemCalls.h"

namespace {

// Returns the pointer by reference so that ScopedSystemCalls can assign through it.
SystemCalls*& Installed() {
  static SystemCalls real;
  static SystemCalls* current = &real;
  return current;
}

}  // namespace

int SystemCalls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t SystemCalls::Write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int SystemCalls::Fsync(int fd) { return ::fsync(fd); }
int SystemCalls::Close(int fd) { return ::close(fd); }
int SystemCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }
int SystemCalls::Link(const char* from, const char* to) { return ::link(from, to); }
int SystemCalls::Unlink(const char* path) { return ::unlink(path); }

SystemCalls& CurrentSystemCalls() { return *Installed(); }

ScopedSystemCalls::ScopedSystemCalls(SystemCalls& calls) : previous(Installed()) { Installed() = &calls; }
ScopedSystemCalls::~ScopedSystemCalls() { Installed() = previous; }
