#include "platform/BackgroundPrograms.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/ArgumentVector.h"
#include "platform/posix/ProgramLookup.h"
#include "platform/posix/ProgramRecord.h"
#include "platform/posix/Retry.h"
#include "platform/posix/SystemCalls.h"

namespace {

// One read per wakeup: a program that floods its messages gets its turn in
// the event loop like everything else, and the window stays responsive.
constexpr std::size_t kReadChunk = std::size_t{64} * 1024;

class PosixBackgroundPrograms final : public BackgroundPrograms {
 public:
  PosixBackgroundPrograms(EventLoopWakeups& wakeups, std::string recordPath, Network network)
      : wakeups(wakeups), recordPath(std::move(recordPath)), network(network) {}
  ~PosixBackgroundPrograms() override { Stop(); }
  PosixBackgroundPrograms(const PosixBackgroundPrograms&) = delete;
  PosixBackgroundPrograms& operator=(const PosixBackgroundPrograms&) = delete;

  ProgramEnd Start(const std::vector<std::string>& arguments, const std::string& outputPath,
                   std::function<void(const ProgramEnd&)> whenEnded) override {
    Stop();
    SystemCalls& sys = CurrentSystemCalls();
    ProgramEnd end;
    const std::string path = ProgramPathOrError(sys, arguments, end);
    if (path.empty()) {
      return end;
    }
    int fds[2] = {-1, -1};
    if (sys.Pipe(fds) != 0) {
      end.startError = errno;
      return end;
    }
    ArgumentVector argv(arguments);
    SpawnSetup setup;
    setup.background = true;
    setup.outputFd = fds[1];
    setup.fileSizeLimit = kBackgroundFileSizeLimit;
    setup.withoutNetwork = network == Network::kUnreachable;
    pid_t started = 0;
    end.startError = sys.Spawn(path.c_str(), argv.Get(), setup, started);
    sys.Close(fds[1]);
    if (end.startError != 0) {
      sys.Close(fds[0]);
      return end;
    }
    pid = started;
    messagesFd = fds[0];
    messagesPath = outputPath;
    messages.clear();
    sys.SetNonBlocking(messagesFd);
    if (!recordPath.empty()) {
      RecordRunningProgram(recordPath, pid);
    }
    ended = std::move(whenEnded);
    pidFd = sys.PidOpen(pid);
    if (pidFd < 0) {
      // Without a descriptor to watch, nothing would ever say it ended.
      end.startError = errno != 0 ? errno : ENOSYS;
      Stop();
      return end;
    }
    messagesWatch = wakeups.WhenReady(messagesFd, [this] { ReadMessages(); });
    watch = wakeups.WhenReady(pidFd, [this] { MayHaveEnded(); });
    return end;
  }

  void Stop() override {
    if (pid <= 0) {
      return;
    }
    SystemCalls& sys = CurrentSystemCalls();
    watch.reset();
    messagesWatch.reset();
    sys.Kill(-pid, SIGKILL);
    int status = 0;
    RetryOnInterrupt([&] { return sys.WaitPid(pid, &status, 0); });
    Forget();
  }

 private:
  // Reads one chunk: what read() returned (0 at the end, -1 with EAGAIN when nothing is there now).
  ssize_t ReadChunk() {
    std::vector<char>& buffer = chunk;
    buffer.resize(kReadChunk);
    const ssize_t got =
        RetryOnInterrupt([&] { return CurrentSystemCalls().Read(messagesFd, buffer.data(), buffer.size()); });
    if (got <= 0) {
      return got;
    }
    messages.append(buffer.data(), static_cast<std::size_t>(got));
    // Cut back to the kept size only now and then, not at every chunk.
    if (messages.size() > 4 * kKeptMessageBytes) {
      messages.erase(0, messages.size() - kKeptMessageBytes);
    }
    return got;
  }

  void ReadMessages() {
    const ssize_t got = ReadChunk();
    if (got == 0 || (got < 0 && errno != EAGAIN)) {
      messagesWatch.reset();  // all writers have closed it: nothing more will come
    }
  }

  void MayHaveEnded() {
    SystemCalls& sys = CurrentSystemCalls();
    int status = 0;
    const pid_t waited = RetryOnInterrupt([&] { return sys.WaitPid(pid, &status, WNOHANG); });
    if (waited == 0) {
      return;  // still running
    }
    // What it left behind in its group goes with it; then what is left in
    // the pipe is all there will ever be.
    sys.Kill(-pid, SIGKILL);
    messagesWatch.reset();
    for (std::size_t chunks = 0; chunks < 16 && ReadChunk() > 0; ++chunks) {
    }
    KeepMessages();
    const ProgramEnd end = EndFromWait(waited, status);
    const std::function<void(const ProgramEnd&)> report = std::move(ended);
    Forget();
    if (report) {
      report(end);  // may start the next program
    }
  }

  void KeepMessages() {
    if (messagesPath.empty()) {
      return;
    }
    SystemCalls& sys = CurrentSystemCalls();
    const std::size_t from = messages.size() > kKeptMessageBytes ? messages.size() - kKeptMessageBytes : 0;
    const int fd = sys.Open(messagesPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      return;  // the end is told without them
    }
    for (std::size_t at = from; at < messages.size();) {
      const ssize_t wrote = RetryOnInterrupt([&] { return sys.Write(fd, messages.data() + at, messages.size() - at); });
      if (wrote <= 0) {
        break;
      }
      at += static_cast<std::size_t>(wrote);
    }
    sys.Close(fd);
  }

  void Forget() {
    watch.reset();
    messagesWatch.reset();
    SystemCalls& sys = CurrentSystemCalls();
    if (pidFd >= 0) {
      sys.Close(pidFd);
      pidFd = -1;
    }
    if (messagesFd >= 0) {
      sys.Close(messagesFd);
      messagesFd = -1;
    }
    messages.clear();
    messages.shrink_to_fit();
    chunk.clear();
    chunk.shrink_to_fit();
    if (!recordPath.empty()) {
      ForgetRunningProgram(recordPath);
    }
    pid = 0;
    ended = nullptr;
  }

  EventLoopWakeups& wakeups;
  std::string recordPath;
  Network network;
  pid_t pid = 0;
  int pidFd = -1;
  int messagesFd = -1;
  std::string messagesPath;
  std::string messages;  // the tail of what it wrote so far
  std::vector<char> chunk;
  std::unique_ptr<EventLoopWakeups::Watch> watch;
  std::unique_ptr<EventLoopWakeups::Watch> messagesWatch;
  std::function<void(const ProgramEnd&)> ended;
};

}  // namespace

std::unique_ptr<BackgroundPrograms> NewBackgroundPrograms(EventLoopWakeups& wakeups, std::string recordPath,
                                                          Network network) {
  return std::make_unique<PosixBackgroundPrograms>(wakeups, std::move(recordPath), network);
}
