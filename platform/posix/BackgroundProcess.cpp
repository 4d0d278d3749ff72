/*
 * Starts a program that writes into a pipe and hands back two separately owned halves: a process
 * object holding a pidfd, and the pipe's read end, which ReadPipe takes over. An event loop can
 * watch both descriptors: the pidfd turns readable when the process ends, and Ended then collects
 * its status. The output can outlast the program, or still be unread when it ends, so Finish
 * drains what is left, within a limit.
 */
#include "platform/BackgroundProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/ErrorOutputReading.h"
#include "platform/posix/ArgumentVector.h"
#include "platform/posix/ProgramLookup.h"
#include "platform/posix/Retry.h"
#include "platform/posix/BackgroundStart.h"
#include "platform/posix/SystemCalls.h"

namespace {

// One read per wakeup: a program that floods its messages gets its turn in
// the event loop like everything else, and the window stays responsive.
constexpr std::size_t kReadChunk = std::size_t{64} * 1024;

class PosixBackgroundProcess final : public BackgroundProcess {
 public:
  PosixBackgroundProcess(pid_t pid, int pidFd) : pid(pid), pidFd(pidFd) {}
  ~PosixBackgroundProcess() override { CurrentSystemCalls().Close(pidFd); }
  PosixBackgroundProcess(const PosixBackgroundProcess&) = delete;
  PosixBackgroundProcess& operator=(const PosixBackgroundProcess&) = delete;

  std::intptr_t EndHandle() const override { return pidFd; }

  bool Ended(ProgramEnd& end) override {
    int status = 0;
    const pid_t waited = RetryOnInterrupt([&] { return CurrentSystemCalls().WaitPid(pid, &status, WNOHANG); });
    if (waited == 0) {
      return false;  // still running
    }
    // A failed wait (-1) counts as ended too. From here on the pid is no longer ours to wait for,
    // which EndAndWait checks.
    reaped = true;
    end = BackgroundProgramEnd(waited, status);
    return true;
  }

  // The negative pid addresses the process group with that id, so children the program started in
  // it are killed as well.
  void EndGroup() override { CurrentSystemCalls().Kill(-pid, SIGKILL); }

  void EndAndWait() override {
    SystemCalls& sys = CurrentSystemCalls();
    sys.Kill(-pid, SIGKILL);
    if (!reaped) {
      int status = 0;
      RetryOnInterrupt([&] { return sys.WaitPid(pid, &status, 0); });
      reaped = true;
    }
  }

  long Id() const override { return pid; }

 private:
  pid_t pid;
  int pidFd;
  bool reaped = false;
};

class PosixPipeReader final : public PipeReader {
 public:
  PosixPipeReader(EventLoopWakeups& wakeups, int fd, std::function<void(const char*, std::size_t)> received)
      : fd(fd), received(std::move(received)) {
    CurrentSystemCalls().SetNonBlocking(fd);
    watch = wakeups.WhenReady(fd, [this] { ReadSome(); });
  }
  ~PosixPipeReader() override {
    // The watch goes before the descriptor: its callback uses this object, and a closed number
    // could be reused by another file.
    watch.reset();
    CurrentSystemCalls().Close(fd);
  }
  PosixPipeReader(const PosixPipeReader&) = delete;
  PosixPipeReader& operator=(const PosixPipeReader&) = delete;

  void Finish() override {
    if (finished) {
      return;
    }
    finished = true;
    const bool open = watch != nullptr;
    watch.reset();
    // A missing watch means the end was already seen. Otherwise reading stops at the end, at an
    // empty pipe (the descriptor does not block) or after kReadsAfterEnd chunks, so a surviving
    // child that keeps writing cannot hold this loop forever.
    for (int reads = 0; open && reads < kReadsAfterEnd && ReadChunk() > 0; ++reads) {
    }
  }

 private:
  // Reads one chunk: what read() returned (0 at the end, -1 with EAGAIN when nothing is there now).
  ssize_t ReadChunk() {
    chunk.resize(kReadChunk);
    const ssize_t got = RetryOnInterrupt([&] { return CurrentSystemCalls().Read(fd, chunk.data(), chunk.size()); });
    if (got > 0) {
      received(chunk.data(), static_cast<std::size_t>(got));
    }
    return got;
  }

  void ReadSome() {
    const ssize_t got = ReadChunk();
    if (got == 0 || (got < 0 && errno != EAGAIN)) {
      // This destroys the watch from inside its own callback, which works because the watch calls
      // a copy of the function.
      watch.reset();  // all writers have closed it: nothing more will come
    }
  }

  int fd;
  std::function<void(const char*, std::size_t)> received;
  std::vector<char> chunk;
  std::unique_ptr<EventLoopWakeups::Watch> watch;
  bool finished = false;
};

}  // namespace

BackgroundStart StartBackgroundProgram(const std::vector<std::string>& arguments, const BackgroundLimits& limits) {
  SystemCalls& sys = CurrentSystemCalls();
  BackgroundStart started;
  const std::string path = ProgramPathOrError(sys, arguments, started.start);
  if (path.empty()) {
    return started;
  }
  int fds[2] = {-1, -1};
  if (sys.Pipe(fds) != 0) {
    started.start.startError = errno;
    return started;
  }
  ArgumentVector argv(arguments);
  SpawnSetup setup = BackgroundSpawnSetup(limits);
  setup.outputFd = fds[1];
  pid_t pid = 0;
  const int error = sys.Spawn(path.c_str(), argv.Get(), setup, pid);
  // The parent's write end must go, or the reader would never see the end of the pipe.
  sys.Close(fds[1]);
  if (error != 0) {
    sys.Close(fds[0]);
    started.start.startError = error;
    return started;
  }
  const int pidFd = sys.PidOpen(pid);
  if (pidFd < 0) {
    // Without a descriptor to watch, nothing would ever say it ended.
    started.start.startError = errno != 0 ? errno : ENOSYS;
    sys.Close(fds[0]);
    // The program is already running, so it is killed and reaped here; otherwise it would live on
    // with no owner, or stay a zombie.
    sys.Kill(-pid, SIGKILL);
    int status = 0;
    RetryOnInterrupt([&] { return sys.WaitPid(pid, &status, 0); });
    return started;
  }
  started.process = std::make_unique<PosixBackgroundProcess>(pid, pidFd);
  // The read end is now the receiver's to close; the process object closes only the pidfd.
  started.output = fds[0];
  return started;
}

std::unique_ptr<PipeReader> ReadPipe(EventLoopWakeups& wakeups, std::intptr_t pipe,
                                     std::function<void(const char*, std::size_t)> received) {
  return std::make_unique<PosixPipeReader>(wakeups, static_cast<int>(pipe), std::move(received));
}
