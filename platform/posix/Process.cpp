#include "platform/Process.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <cstdio>
#include <cstdlib>

#include "platform/posix/Retry.h"
#include "platform/posix/SystemCalls.h"

namespace {

// What a shell searches when PATH is not set at all.
constexpr char kDefaultSearchPath[] = "/usr/local/bin:/usr/bin:/bin";

bool IsExecutableFile(SystemCalls& sys, const std::string& path) {
  struct stat status {};
  return sys.Stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0111) != 0;
}

// The program's full path, or "" with `error` set. Only absolute folders of
// the search path count: an empty entry or a relative one would mean the
// current folder, which may be a downloaded one with a program of that name.
std::string FindProgram(SystemCalls& sys, const std::string& name, int& error) {
  if (name.find('/') != std::string::npos) {
    return name;
  }
  const char* const variable = std::getenv("PATH");
  const std::string search = variable != nullptr ? variable : kDefaultSearchPath;
  error = ENOENT;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type end = search.find(':', start);
    const std::string folder = search.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!folder.empty() && folder[0] == '/') {
      std::string candidate = folder;
      candidate += '/';
      candidate += name;
      if (IsExecutableFile(sys, candidate)) {
        return candidate;
      }
      struct stat status {};
      if (sys.Stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        error = EACCES;  // there, but not executable: said so if nothing better is found
      }
    }
    if (end == std::string::npos) {
      return {};
    }
    start = end + 1;
  }
}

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

ProgramEnd EndFrom(pid_t waited, int status) {
  ProgramEnd end;
  if (waited >= 0 && WIFSIGNALED(status)) {
    end.signalled = true;
    end.code = WTERMSIG(status);
  } else {
    end.code = waited >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }
  return end;
}

}  // namespace

ProgramEnd RunProgram(const std::vector<std::string>& arguments) {
  SystemCalls& sys = CurrentSystemCalls();
  ProgramEnd end;
  const std::string path = arguments.empty() ? std::string() : FindProgram(sys, arguments[0], end.startError);
  if (path.empty()) {
    end.startError = end.startError != 0 ? end.startError : ENOENT;
    return end;
  }
  end.startError = 0;

  std::vector<std::vector<char>> storage;
  storage.reserve(arguments.size());
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) {
    storage.emplace_back(argument.begin(), argument.end());
    storage.back().push_back('\0');
    argv.push_back(storage.back().data());
  }
  argv.push_back(nullptr);

  // What this process has written so far comes before the program's output.
  static_cast<void>(std::fflush(nullptr));
  ProgramEnd ended;
  {
    SignalsPassedOn passedOn;
    pid_t pid = 0;
    const int spawnError = sys.Spawn(path.c_str(), argv.data(), pid);
    if (spawnError != 0) {
      end.startError = spawnError;
      return end;
    }
    passedOn.Running(pid);
    int status = 0;
    const pid_t waited = RetryOnInterrupt([&] { return sys.WaitPid(pid, &status, 0); });
    ended = EndFrom(waited, status);
  }
  SignalsPassedOn::EndIfAsked();
  return ended;
}
