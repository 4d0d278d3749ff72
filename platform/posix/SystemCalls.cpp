/*
 * Passes each operation to the POSIX or Linux call behind it, mostly unchanged, so errors arrive
 * as that call reports them, usually -1 with errno set. Callers get the object through
 * CurrentSystemCalls(), which reads one process-wide pointer that starts at the real
 * implementation. ScopedSystemCalls swaps that pointer and puts it back, so nested substitutes
 * must end in reverse order. Spawn is the main exception to plain forwarding: it builds the
 * child's setup first and returns the error number itself instead of setting errno.
 */
#include "platform/posix/SystemCalls.h"

#include "platform/posix/BackgroundStart.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <thread>

extern char** environ;

namespace {

// Returns the pointer by reference so that ScopedSystemCalls can replace it. Being local statics,
// both objects are set up on first use, even during another file's static initialization.
SystemCalls*& Installed() {
  static SystemCalls real;
  static SystemCalls* current = &real;
  return current;
}

}  // namespace

int SystemCalls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t SystemCalls::Read(int fd, void* data, std::size_t size) { return ::read(fd, data, size); }
ssize_t SystemCalls::Write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int SystemCalls::Fstat(int fd, struct stat* status) { return ::fstat(fd, status); }
int SystemCalls::Stat(const char* path, struct stat* status) { return ::stat(path, status); }
int SystemCalls::StatFileSystem(const char* path, struct statvfs* space) { return ::statvfs(path, space); }
int SystemCalls::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int SystemCalls::Fsync(int fd) { return ::fsync(fd); }
int SystemCalls::Flock(int fd, int operation) { return ::flock(fd, operation); }
int SystemCalls::Close(int fd) { return ::close(fd); }
int SystemCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }
int SystemCalls::Link(const char* from, const char* to) { return ::link(from, to); }
int SystemCalls::Unlink(const char* path) { return ::unlink(path); }

int SystemCalls::ReadLink(const char* path, std::string& target) {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink(path, buffer, sizeof buffer);
  if (length < 0) {
    return -1;
  }
  // readlink cuts a long target without reporting it and adds no terminating null, so a full
  // buffer may hold only part of the name. With a PATH_MAX of 4096, 4095 bytes are accepted and
  // 4096 refused.
  if (static_cast<std::size_t>(length) == sizeof buffer) {
    errno = ENAMETOOLONG;
    return -1;
  }
  target.assign(buffer, static_cast<std::size_t>(length));
  return 0;
}

int SystemCalls::Kill(pid_t pid, int signal) { return ::kill(pid, signal); }

// Appends to `names` without clearing it, in the order readdir gives, which is not sorted.
bool SystemCalls::ListFolder(const char* folder, std::vector<std::string>& names) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder), closedir);
  if (!dir) {
    return false;
  }
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") {
      names.push_back(name);
    }
  }
  return true;
}

int SystemCalls::Pipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC); }
int SystemCalls::SetNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  // F_SETFL replaces all the status flags, so the current ones are read first and kept.
  return flags < 0 ? flags : ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}
int SystemCalls::Poll(pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }
bool SystemCalls::IsTerminal(int fd) { return ::isatty(fd) != 0; }
std::chrono::steady_clock::time_point SystemCalls::Now() { return std::chrono::steady_clock::now(); }
void SystemCalls::Sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

int SystemCalls::Spawn(const char* path, char* const* argv, const SpawnSetup& setup, pid_t& pid) {
  if (setup.background) {
    return StartInBackground(path, argv, setup, pid);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  if (setup.errorFd >= 0) {
    // The duplicate does not inherit close-on-exec, so it stays open in the program even when
    // `errorFd` itself closes at exec.
    posix_spawn_file_actions_adddup2(&actions, setup.errorFd, STDERR_FILENO);
  }
  short flags = 0;
  // An ignored signal stays ignored across exec, so without this the program would inherit the
  // ignored SIGPIPE.
  if (setup.defaultPipeSignal) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    flags |= POSIX_SPAWN_SETSIGDEF;
  }
  if (setup.ownGroup) {
    // Group 0 means a new group whose id is the child's own pid, so a signal sent to the negated
    // pid reaches the whole group.
    posix_spawnattr_setpgroup(&attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  // The attributes set above take effect only if their flag is included here.
  posix_spawnattr_setflags(&attributes, flags);
  const int error = posix_spawn(&pid, path, &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

pid_t SystemCalls::WaitPid(pid_t pid, int* status, int options) { return ::waitpid(pid, status, options); }

int SystemCalls::PidOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

int SystemCalls::InotifyInit() { return ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }
int SystemCalls::InotifyAddWatch(int fd, const char* path, std::uint32_t mask) {
  return ::inotify_add_watch(fd, path, mask);
}

int SystemCalls::InotifyRemoveWatch(int fd, int watch) { return ::inotify_rm_watch(fd, watch); }

SystemCalls& CurrentSystemCalls() { return *Installed(); }

// `previous` is saved before the body overwrites the pointer; `calls` is not owned and must
// outlive this object.
ScopedSystemCalls::ScopedSystemCalls(SystemCalls& calls) : previous(Installed()) { Installed() = &calls; }
ScopedSystemCalls::~ScopedSystemCalls() { Installed() = previous; }
