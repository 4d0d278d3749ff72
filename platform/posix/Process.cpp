#include "platform/Process.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "platform/ErrorOutputReading.h"
#include "platform/ProgramEnding.h"
#include "platform/posix/ArgumentVector.h"
#include "platform/posix/PipeSignal.h"
#include "platform/posix/ProgramLookup.h"
#include "platform/posix/WaitStatus.h"
#include "platform/posix/Retry.h"
#include "platform/posix/SystemCalls.h"

namespace {

// The signals that ask this process to end. While a program runs, each is
// passed on to its process group (it and what it started); once it has
// ended, this process ends by the same signal, as a shell does, rather than
// leave the program running on its own.
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t runningGroup = 0;
volatile sig_atomic_t receivedSignal = 0;

extern "C" void PassOn(int signal) {
  receivedSignal = signal;
  if (runningGroup > 0) {
    static_cast<void>(::kill(-static_cast<pid_t>(runningGroup), signal));
  }
}

// Passes the ending signals on for its lifetime, then puts the earlier
// handling back.
class SignalsPassedOn {
 public:
  SignalsPassedOn() {
    receivedSignal = 0;
    runningGroup = 0;
    struct sigaction action {};
    action.sa_handler = PassOn;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &action, &previous[i]);
    }
  }
  ~SignalsPassedOn() {
    runningGroup = 0;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &previous[i], nullptr);
    }
  }
  SignalsPassedOn(const SignalsPassedOn&) = delete;
  SignalsPassedOn& operator=(const SignalsPassedOn&) = delete;

  void Running(pid_t pid) {
    runningGroup = pid;
    if (receivedSignal != 0) {
      static_cast<void>(::kill(-pid, receivedSignal));
    }
  }
  static bool Asked() { return receivedSignal != 0; }
  // Once asked to end, kills the program's group when the grace time has
  // passed: a program that ignores the signal must not keep this one.
  void KillWhenDue(SystemCalls& sys, pid_t group) {
    if (receivedSignal == 0 || killed) {
      return;
    }
    const auto now = sys.Now();
    if (!askedAt) {
      askedAt = now;
    } else if (now - *askedAt >= kEndGrace) {
      sys.Kill(-group, SIGKILL);
      killed = true;
    }
  }
  // The program has ended: what it started gets the rest of the grace time, then is killed.
  void EndRest(SystemCalls& sys, pid_t group) {
    if (receivedSignal == 0) {
      return;
    }
    while (!killed && sys.Kill(-group, 0) == 0) {
      KillWhenDue(sys, group);
      sys.Sleep(kEndPoll);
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
  std::optional<std::chrono::steady_clock::time_point> askedAt;
  bool killed = false;
};

// How often the program is checked for having ended while it waits: as
// ErrorOutputReading.h says.
constexpr int kEndCheckMs = static_cast<int>(kEndCheckWhileWaiting.count());

// Passes bytes on to this process's standard error a pipe's atomic write at
// a time, and only once there is room: a reader that stalls must not keep a
// signal from ending this process. False once they can no longer go: the
// reader is gone, or this process is asked to end.
bool PassOnToStderr(SystemCalls& sys, const char* bytes, std::size_t size) {
  while (size > 0) {
    if (SignalsPassedOn::Asked()) {
      return false;
    }
    pollfd room{STDERR_FILENO, POLLOUT, 0};
    const int polled = sys.Poll(&room, 1, kEndCheckMs);
    if (polled < 0 && errno != EINTR) {
      return false;
    }
    if (polled <= 0) {
      continue;
    }
    const ssize_t written = sys.Write(STDERR_FILENO, bytes, std::min<std::size_t>(size, PIPE_BUF));
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;  // nobody reads this process's standard error any more
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Reads the program's standard error until the pipe is closed, passing every
// byte on. Waits for the program too when it ends with the pipe still open;
// `waited` is then the wait's result, otherwise 0.
pid_t ReadErrorOutput(SystemCalls& sys, int fd, pid_t pid, ErrorOutputListener& listener, int& status,
                      SignalsPassedOn& passedOn) {
  std::array<char, 4096> buffer{};
  pid_t waited = 0;
  int readsLeft = kReadsAfterEnd;
  bool passing = true;
  while (readsLeft > 0) {
    if (waited == 0) {
      passedOn.KillWhenDue(sys, pid);
    }
    pollfd ready{fd, POLLIN, 0};
    const int polled = RetryOnInterrupt([&] { return sys.Poll(&ready, 1, waited != 0 ? 0 : kEndCheckMs); });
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
    passing = passing && PassOnToStderr(sys, buffer.data(), static_cast<std::size_t>(got));
    listener.Received(buffer.data(), static_cast<std::size_t>(got));
    if (waited != 0) {
      --readsLeft;
    }
  }
  return waited;
}

// Waits for the program to end; once this process is asked to end, for the
// grace time only, then kills its group.
pid_t WaitForEnd(SystemCalls& sys, pid_t pid, int& status, SignalsPassedOn& passedOn) {
  for (;;) {
    const pid_t waited = sys.WaitPid(pid, &status, SignalsPassedOn::Asked() ? WNOHANG : 0);
    if (waited > 0 || (waited < 0 && errno != EINTR)) {
      return waited;
    }
    if (waited == 0) {
      passedOn.KillWhenDue(sys, pid);
      sys.Sleep(kEndPoll);
    }
  }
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
    SpawnSetup setup;
    setup.ownGroup = true;
    setup.defaultPipeSignal = PipeSignalWasDefault();
    if (errorListener != nullptr) {
      setup.errorFd = pipe[1];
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
        waited = ReadErrorOutput(sys, pipe[0], pid, *errorListener, status, passedOn);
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
      waited = WaitForEnd(sys, pid, status, passedOn);
    }
    passedOn.EndRest(sys, pid);
    ended = EndFromWait(waited, status);
  }
  SignalsPassedOn::EndIfAsked();
  return ended;
}

bool StandardErrorIsTerminal() { return CurrentSystemCalls().IsTerminal(STDERR_FILENO); }
