#include "platform/posix/BackgroundStart.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/NetworkCut.h"
#include "platform/posix/WaitStatus.h"

extern char** environ;

namespace {

// Between fork and exec only async-signal-safe calls: this process has
// other threads (the toolkit's), whose locks the child may find held.
[[noreturn]] void RunChild(const char* path, char* const* argv, const SpawnSetup& setup, pid_t parent,
                           int errorPipe, const NetworkCut& cut) {
  int error = 0;
  // Its own group, so that ending it ends everything it starts.
  if (setpgid(0, 0) != 0 || prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
    error = errno;
  }
  if (error == 0 && getppid() != parent) {
    _exit(127);  // this process died before the line above took effect
  }
  const int input = error != 0 ? -1 : setup.inputFd >= 0 ? setup.inputFd : open("/dev/null", O_RDONLY);
  if (error == 0 && (input < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(setup.outputFd, STDOUT_FILENO) < 0 ||
                     dup2(setup.outputFd, STDERR_FILENO) < 0)) {
    error = errno;
  }
  if (input > STDERR_FILENO) {
    close(input);
  }
  if (error == 0 && setup.fileSizeLimit > 0) {
    const rlimit limit{static_cast<rlim_t>(setup.fileSizeLimit), static_cast<rlim_t>(setup.fileSizeLimit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      error = errno;
    }
  }
  if (error == 0 && setup.withoutNetwork) {
    error = CutNetwork(cut);
  }
  if (error == 0) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
      if (signal != SIGKILL && signal != SIGSTOP) {
        sigaction(signal, &standard, nullptr);  // fails quietly for the C library's own
      }
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(path, argv, environ);
    error = errno;
  }
  static_cast<void>(write(errorPipe, &error, sizeof error));
  _exit(127);
}

}  // namespace

int StartInBackground(const char* path, char* const* argv, const SpawnSetup& setup, pid_t& pid) {
  // The child tells why its exec failed through this pipe; a successful
  // exec closes it, and the parent reads nothing.
  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) {
    return errno;
  }
  const NetworkCut cut = PrepareNetworkCut();
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(errorPipe[0]);
    close(errorPipe[1]);
    return error;
  }
  if (child == 0) {
    close(errorPipe[0]);
    RunChild(path, argv, setup, parent, errorPipe[1], cut);
  }
  close(errorPipe[1]);
  int error = 0;
  ssize_t got = 0;
  do {
    got = read(errorPipe[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(errorPipe[0]);
  if (got == static_cast<ssize_t>(sizeof error) && error != 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return error;
  }
  pid = child;
  return 0;
}

SpawnSetup BackgroundSpawnSetup(const BackgroundLimits& limits) {
  SpawnSetup setup;
  setup.background = true;
  setup.fileSizeLimit = limits.fileSizeLimit;
  setup.withoutNetwork = limits.withoutNetwork;
  return setup;
}

ProgramEnd BackgroundProgramEnd(pid_t waited, int status) {
  ProgramEnd end = EndFromWait(waited, status);
  end.pastFileSizeLimit = end.signalled && end.code == SIGXFSZ;
  return end;
}
