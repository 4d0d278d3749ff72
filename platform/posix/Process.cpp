#include "platform/Process.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "platform/ErrorOutputReading.h"
#include "platform/posix/ArgumentVector.h"
#include "platform/posix/ProgramLookup.h"
#include "platform/posix/Retry.h"
#include "platform/posix/SystemCalls.h"

namespace {

// The signals that ask this process to end. While a program runs, each is
// passed on to it; once it has ended, this process ends by the same signal,
// as a shell does, rather than leave the program running on its own.
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t runningChild = 0;
volatile sig_atomic_t receivedSignal = 0;

extern "C" void PassOn(int signal) {
  receivedSignal = signal;
  if (runningChild > 0) {
    static_cast<void>(::kill(static_cast<pid_t>(runningChild), signal));
  }
}

// Passes the ending signals on for its lifetime, then puts the earlier
// handling back.
class SignalsPassedOn {
 public:
  SignalsPassedOn() {
    receivedSignal = 0;
    runningChild = 0;
    struct sigaction action {};
    action.sa_handler = PassOn;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &action, &previous[i]);
    }
  }
  ~SignalsPassedOn() {
    runningChild = 0;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &previous[i], nullptr);
    }
  }
  SignalsPassedOn(const SignalsPassedOn&) = delete;
  SignalsPassedOn& operator=(const SignalsPassedOn&) = delete;

  void Running(pid_t pid) {
    runningChild = pid;
    if (receivedSignal != 0) {
      static_cast<void>(::kill(pid, receivedSignal));
    }
  }
  // Ends this process by the signal received while the program ran, if any.
  static void EndIfAsked() {
    const int signal = receivedSignal;
    if (signal == 0) {
      return;
    }
    static_cast<void>(std::signal(signal, SIG_DFL));
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    static_cast<void>(std::raise(signal));
  }

 private:
  struct sigaction previous[std::size(kEndingSignals)] {};
};

// While the program's standard error is a pipe, a reader of this process's
// standard error that has gone must not end this process by SIGPIPE: the
// bytes are lost, as they would have been for the program. The program
// itself starts with SIGPIPE as this process had it.
class PipeSignalIgnored {
 public:
  PipeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous);
  }
  ~PipeSignalIgnored() { sigaction(SIGPIPE, &previous, nullptr); }
  PipeSignalIgnored(const PipeSignalIgnored&) = delete;
  PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;

  bool WasDefault() const { return previous.sa_handler == SIG_DFL; }

 private:
  struct sigaction previous {};
};

void PassOnToStderr(SystemCalls& sys, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = RetryOnInterrupt([&] { return sys.Write(STDERR_FILENO, bytes, size); });
    if (written <= 0) {
      return;  // nobody reads this process's standard error any more
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Reads the program's standard error until the pipe is closed, passing every
// byte on. Waits for the program too when it ends with the pipe still open;
// `waited` is then the wait's result, otherwise 0.
pid_t ReadErrorOutput(SystemCalls& sys, int fd, pid_t pid, ErrorOutputListener& listener, int& status) {
  std::array<char, 4096> buffer{};
  pid_t waited = 0;
  int readsLeft = kReadsAfterEnd;
  while (readsLeft > 0) {
    pollfd ready{fd, POLLIN, 0};
    const int polled = RetryOnInterrupt([&] { return sys.Poll(&ready, 1, waited != 0 ? 0 : static_cast<int>(kEndCheckWhileWaiting.count())); });
    if (polled < 0 || (polled == 0 && waited != 0)) {
      break;
    }
    if (polled == 0) {
      waited = RetryOnInterrupt([&] { return sys.WaitPid(pid, &status, WNOHANG); });
      continue;
    }
    const ssize_t got = RetryOnInterrupt([&] { return sys.Read(fd, buffer.data(), buffer.size()); });
    if (got <= 0) {
      break;
    }
    PassOnToStderr(sys, buffer.data(), static_cast<std::size_t>(got));
    listener.Received(buffer.data(), static_cast<std::size_t>(got));
    if (waited != 0) {
      --readsLeft;
    }
  }
  return waited;
}

}  // namespace

ProgramEnd RunProgram(const std::vector<std::string>& arguments, ErrorOutputListener* errorListener) {
  SystemCalls& sys = CurrentSystemCalls();
  ProgramEnd end;
  const std::string path = ProgramPathOrError(sys, arguments, end);
  if (path.empty()) {
    return end;
  }

  ArgumentVector argv(arguments);

  // What this process has written so far comes before the program's output.
  static_cast<void>(std::fflush(nullptr));
  std::array<int, 2> pipe{-1, -1};
  if (errorListener != nullptr && sys.Pipe(pipe.data()) != 0) {
    errorListener = nullptr;
  }
  ProgramEnd ended;
  {
    SignalsPassedOn passedOn;
    std::optional<PipeSignalIgnored> pipeSignal;
    SpawnSetup setup;
    if (errorListener != nullptr) {
      pipeSignal.emplace();
      setup.errorFd = pipe[1];
      setup.defaultPipeSignal = pipeSignal->WasDefault();
    }
    pid_t pid = 0;
    const int spawnError = sys.Spawn(path.c_str(), argv.Get(), setup, pid);
    if (errorListener != nullptr) {
      sys.Close(pipe[1]);
    }
    int status = 0;
    pid_t waited = 0;
    if (spawnError == 0) {
      passedOn.Running(pid);
      if (errorListener != nullptr) {
        waited = ReadErrorOutput(sys, pipe[0], pid, *errorListener, status);
      }
    }
    if (errorListener != nullptr) {
      sys.Close(pipe[0]);
    }
    if (spawnError != 0) {
      end.startError = spawnError;
      return end;
    }
    if (waited == 0) {
      waited = RetryOnInterrupt([&] { return sys.WaitPid(pid, &status, 0); });
    }
    ended = EndFromWait(waited, status);
  }
  SignalsPassedOn::EndIfAsked();
  return ended;
}

bool StandardErrorIsTerminal() { return CurrentSystemCalls().IsTerminal(STDERR_FILENO); }
