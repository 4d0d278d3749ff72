#include "platform/EndingSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/posix/Retry.h"
#include "platform/posix/SystemCalls.h"

namespace {

// The write end of the pipe the handler writes signal numbers into; the
// handler may run at any moment, so it only writes.
volatile sig_atomic_t signalPipe = -1;

void Caught(int signal) {
  const int saved = errno;
  const auto number = static_cast<unsigned char>(signal);
  if (signalPipe >= 0) {
    static_cast<void>(write(signalPipe, &number, 1));
  }
  errno = saved;
}

// Signals whose default is to end the process, but for the faults a
// handler could not return from and SIGPIPE, which this program ignores.
std::vector<int> EndingSignalNumbers() {
  std::vector<int> numbers = {SIGHUP, SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPWR,  SIGIO,   SIGSTKFLT};
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
    numbers.push_back(number);
  }
  return numbers;
}

class PosixEndingSignals final : public EndingSignals {
 public:
  PosixEndingSignals(EventLoopWakeups& wakeups, std::function<void(int)> received) : received(std::move(received)) {
    SystemCalls& sys = CurrentSystemCalls();
    if (sys.Pipe(fds) != 0) {
      fds[0] = fds[1] = -1;
      return;
    }
    sys.SetNonBlocking(fds[0]);
    sys.SetNonBlocking(fds[1]);
    signalPipe = fds[1];
    struct sigaction action {};
    action.sa_handler = Caught;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;  // a second one acts as it normally does
    for (const int number : EndingSignalNumbers()) {
      struct sigaction previous {};
      // One this process was started with ignored stays ignored, as a shell would leave it.
      if (sigaction(number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN &&
          sigaction(number, &action, nullptr) == 0) {
        caught.emplace_back(number, previous);
      }
    }
    watch = wakeups.WhenReady(fds[0], [this] { Deliver(); });
  }

  ~PosixEndingSignals() override {
    for (const auto& [number, previous] : caught) {
      struct sigaction current {};
      // Not one that already fired and went back to its default.
      if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == Caught) {
        sigaction(number, &previous, nullptr);
      }
    }
    watch.reset();
    signalPipe = -1;
    SystemCalls& sys = CurrentSystemCalls();
    for (const int fd : fds) {
      if (fd >= 0) {
        sys.Close(fd);
      }
    }
  }
  PosixEndingSignals(const PosixEndingSignals&) = delete;
  PosixEndingSignals& operator=(const PosixEndingSignals&) = delete;

 private:
  void Deliver() {
    unsigned char number = 0;
    const ssize_t got = RetryOnInterrupt([&] { return CurrentSystemCalls().Read(fds[0], &number, 1); });
    if (got == 1 && received) {
      const std::function<void(int)> call = received;
      call(number);  // may end this watch
    }
  }

  std::function<void(int)> received;
  int fds[2] = {-1, -1};
  std::vector<std::pair<int, struct sigaction>> caught;
  std::unique_ptr<EventLoopWakeups::Watch> watch;
};

}  // namespace

std::unique_ptr<EndingSignals> WatchEndingSignals(EventLoopWakeups& wakeups, std::function<void(int)> received) {
  return std::make_unique<PosixEndingSignals>(wakeups, std::move(received));
}
