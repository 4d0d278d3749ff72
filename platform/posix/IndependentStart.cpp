/*
 * Starts a program detached from this process and still reports why it could not start. The path
 * and the argument vector are made before the first fork, since the children keep to
 * async-signal-safe calls. If execv fails, the child sends errno through a close-on-exec pipe; if
 * it succeeds, the pipe closes by itself and the parent reads end of file.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/IndependentPrograms.h"
#include "platform/posix/ArgumentVector.h"
#include "platform/posix/ProgramLookup.h"
#include "platform/posix/Retry.h"
#include "platform/posix/SystemCalls.h"

namespace {

// In the forked children only what is safe after fork in a threaded process.
[[noreturn]] void RunIndependent(const char* path, char* const* argv, int errorPipe) {
  // A blocked signal and an ignored SIGPIPE would both survive execv, so the mask and the handling
  // are reset for the program.
  sigset_t none{};
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGPIPE, &standard, nullptr);
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, STDIN_FILENO);
  }
  ::execv(path, argv);
  const int error = errno;
  static_cast<void>(::write(errorPipe, &error, sizeof error));
  ::_exit(127);
}

}  // namespace

int StartIndependentProgram(const std::vector<std::string>& arguments) {
  SystemCalls& sys = CurrentSystemCalls();
  ProgramEnd end;
  const std::string path = ProgramPathOrError(sys, arguments, end);
  if (path.empty()) {
    return end.startError;
  }
  ArgumentVector argv(arguments);
  int errorPipe[2] = {-1, -1};
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
    return errno;
  }
  // Forked twice, the program is no child of Quorel's: nothing waits for it,
  // and it leaves no zombie behind.
  const pid_t middle = ::fork();
  if (middle == 0) {
    ::close(errorPipe[0]);
    ::setsid();
    // The program is not the session's leader, so opening a terminal cannot make that its
    // controlling one.
    const pid_t program = ::fork();
    if (program == 0) {
      RunIndependent(path.c_str(), argv.Get(), errorPipe[1]);
    }
    ::_exit(program < 0 ? 1 : 0);
  }
  // Kept before close(), which may change errno.
  const int forkError = errno;
  ::close(errorPipe[1]);
  if (middle < 0) {
    ::close(errorPipe[0]);
    return forkError;
  }
  int status = 0;
  RetryOnInterrupt([&] { return ::waitpid(middle, &status, 0); });
  int error = 0;
  // Gives 0 bytes only once no write end is left, which is why the parent's own is closed above.
  const ssize_t got = RetryOnInterrupt([&] { return ::read(errorPipe[0], &error, sizeof error); });
  ::close(errorPipe[0]);
  if (got == static_cast<ssize_t>(sizeof error)) {
    return error;
  }
  // Nothing came through the pipe: the middle process exits with 1 when its own fork failed, and
  // that becomes EAGAIN.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : EAGAIN;
}
