#pragma once

#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a started program gets other than this process's own.
struct SpawnSetup {
  int errorFd = -1;                // its standard error, when not this process's
  bool defaultPipeSignal = false;  // SIGPIPE back at its default (this process ignores it)
  bool ownGroup = false;           // a process group of its own, so that ending it ends what it starts
  // In the background: standard input from the null device, standard output
  // and error into `outputFd`, a process group of its own, every signal at
  // its default and unblocked, whatever this process's own watches have set;
  // ended (SIGKILL) when this process dies, however it dies; no file it
  // writes larger than `fileSizeLimit` bytes.
  bool background = false;
  int outputFd = -1;
  long long fileSizeLimit = 0;  // 0: no limit of ours
  bool withoutNetwork = false;  // Network::kUnreachable
};

// Every system call the settings file and the command runner make goes
// through this one object, so that a test can put a substitute in place and
// inject a failed start, EINTR, a short or failed write, a failed rename or a
// lock held elsewhere.
// Everything else uses the real calls.
class SystemCalls {
 public:
  virtual ~SystemCalls() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, void* data, std::size_t size);
  virtual ssize_t Write(int fd, const void* data, std::size_t size);
  virtual int Fstat(int fd, struct stat* status);
  virtual int Stat(const char* path, struct stat* status);
  virtual int StatFileSystem(const char* path, struct statvfs* space);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Fsync(int fd);
  virtual int Flock(int fd, int operation);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Link(const char* from, const char* to);
  virtual int Unlink(const char* path);
  // The target `path` names if it is a symbolic link (readlink); -1 with
  // EINVAL if it is not one.
  virtual int ReadLink(const char* path, std::string& target);
  // Names in `folder` (without "." and ".."); false when it cannot be read.
  virtual bool ListFolder(const char* folder, std::vector<std::string>& names);
  virtual int Kill(pid_t pid, int signal);
  // A pipe whose two ends are closed in programs this process starts.
  virtual int Pipe(int fds[2]);
  // Reads from `fd` return at once, with EAGAIN when there is nothing yet.
  virtual int SetNonBlocking(int fd);
  virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs);
  virtual bool IsTerminal(int fd);
  // The monotonic clock, and a pause on it: a test can make time pass.
  virtual std::chrono::steady_clock::time_point Now();
  virtual void Sleep(std::chrono::milliseconds duration);
  // Starts `path` (a full path) with `argv`, this process's environment and
  // standard streams, but for what `setup` changes. Returns 0, or the errno
  // value (of the start itself, or of the program's exec).
  virtual int Spawn(const char* path, char* const* argv, const SpawnSetup& setup, pid_t& pid);
  virtual pid_t WaitPid(pid_t pid, int* status, int options);
  // A descriptor that becomes readable when the process `pid` ends.
  virtual int PidOpen(pid_t pid);
  // A non-blocking inotify descriptor, and a watch on `path` added to it.
  virtual int InotifyInit();
  virtual int InotifyAddWatch(int fd, const char* path, std::uint32_t mask);
  virtual int InotifyRemoveWatch(int fd, int watch);
};

SystemCalls& CurrentSystemCalls();

// Installs `calls` for the lifetime of this object.
class ScopedSystemCalls {
 public:
  explicit ScopedSystemCalls(SystemCalls& calls);
  ~ScopedSystemCalls();
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

 private:
  SystemCalls* previous;
};
