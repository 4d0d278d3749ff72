#include "platform/BackgroundPrograms.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/posix/ArgumentVector.h"
#include "platform/posix/ProgramLookup.h"
#include "platform/posix/ProgramRecord.h"
#include "platform/posix/Retry.h"
#include "platform/posix/SystemCalls.h"
#include "preview/posix/WarmConverter.h"

namespace {

// One read per wakeup: a program that floods its messages gets its turn in
// the event loop like everything else, and the window stays responsive.
constexpr std::size_t kReadChunk = std::size_t{64} * 1024;
// A warm converter says a killed child has ended at once; one that does not
// within this is taken for broken and ended with it.
constexpr int kWarmEndWaitMs = 3000;

// The system's file size limit, set for every background program, ends
// one that goes past it with SIGXFSZ.
ProgramEnd BackgroundEnd(pid_t waited, int status) {
  ProgramEnd end = EndFromWait(waited, status);
  end.pastFileSizeLimit = end.signalled && end.code == SIGXFSZ;
  return end;
}

class PosixBackgroundPrograms final : public BackgroundPrograms {
 public:
  PosixBackgroundPrograms(EventLoopWakeups& wakeups, std::string recordPath, Network network, std::string warmHelper)
      : wakeups(wakeups), recordPath(std::move(recordPath)), network(network), warmHelper(std::move(warmHelper)) {}
  ~PosixBackgroundPrograms() override { Release(); }
  PosixBackgroundPrograms(const PosixBackgroundPrograms&) = delete;
  PosixBackgroundPrograms& operator=(const PosixBackgroundPrograms&) = delete;

  ProgramEnd Start(const std::vector<std::string>& arguments, const std::string& outputPath,
                   std::function<void(const ProgramEnd&)> whenEnded) override {
    Stop();
    ProgramEnd end;
    const std::string path = ProgramPathOrError(CurrentSystemCalls(), arguments, end);
    if (path.empty()) {
      return end;
    }
    messagesPath = outputPath;
    ended = std::move(whenEnded);
    if (!StartWarm(path, arguments)) {
      end.startError = StartCold(path, arguments);
    }
    if (!end.Started()) {
      ended = nullptr;
    }
    return end;
  }

  void Stop() override {
    SystemCalls& sys = CurrentSystemCalls();
    if (pid > 0) {
      watch.reset();
      messagesWatch.reset();
      sys.Kill(-pid, SIGKILL);
      int status = 0;
      RetryOnInterrupt([&] { return sys.WaitPid(pid, &status, 0); });
      Forget();
    } else if (warmRequest != 0) {
      if (warmChild > 0) {
        sys.Kill(-warmChild, SIGKILL);
        if (!AwaitWarmEnd()) {
          EndWarm();
        }
      } else if (warm) {
        warm->Cancel(warmRequest);  // not started yet: it never will be
      }
      Forget();
    }
  }

  void Release() override {
    Stop();
    EndWarm();
  }

 private:
  // How each program is started, the warm converter too: its children
  // have what it has.
  SpawnSetup Setup(int outputFd) const {
    SpawnSetup setup;
    setup.background = true;
    setup.outputFd = outputFd;
    setup.fileSizeLimit = kBackgroundFileSizeLimit;
    setup.withoutNetwork = network == Network::kUnreachable;
    return setup;
  }

  // Starts the program itself, its messages read through a pipe; 0 or the errno value.
  int StartCold(const std::string& path, const std::vector<std::string>& arguments) {
    SystemCalls& sys = CurrentSystemCalls();
    int fds[2] = {-1, -1};
    if (sys.Pipe(fds) != 0) {
      return errno;
    }
    ArgumentVector argv(arguments);
    pid_t started = 0;
    const int error = sys.Spawn(path.c_str(), argv.Get(), Setup(fds[1]), started);
    sys.Close(fds[1]);
    if (error != 0) {
      sys.Close(fds[0]);
      return error;
    }
    pid = started;
    if (!recordPath.empty()) {
      RecordRunningProgram(recordPath, pid);
    }
    pidFd = sys.PidOpen(pid);
    if (pidFd < 0) {
      // Without a descriptor to watch, nothing would ever say it ended.
      const int openError = errno != 0 ? errno : ENOSYS;
      sys.Close(fds[0]);
      Stop();
      return openError;
    }
    TakeMessages(fds[0]);
    watch = wakeups.WhenReady(pidFd, [this] { MayHaveEnded(); });
    return 0;
  }

  // Hands the run to the warm converter of `path`, starting it if need be;
  // false when the program cannot be run that way, and nothing was started.
  bool StartWarm(const std::string& path, const std::vector<std::string>& arguments) {
    if (warmHelper.empty()) {
      return false;
    }
    SystemCalls& sys = CurrentSystemCalls();
    if (warm && !warm->Serves(path)) {
      EndWarm();  // another program by that name now, or the same one reinstalled
    }
    if (!warm) {
      struct stat program {};
      if (sys.Stat(path.c_str(), &program) != 0 ||
          (path == coldProgram && SameFile(program, coldIdentity))) {
        return false;
      }
      warm = WarmConverter::Start(sys, warmHelper, path, Setup(-1));
      if (!warm) {
        NoteCold(path);
        return false;
      }
      if (!recordPath.empty()) {
        RecordRunningProgram(WarmRecordPath(), warm->Pid());
      }
      warmWatch = wakeups.WhenReady(warm->Socket(), [this] { WarmReplies(); });
    }
    std::error_code noFolder;
    const std::string folder = std::filesystem::current_path(noFolder).string();
    int fds[2] = {-1, -1};
    if (noFolder || sys.Pipe(fds) != 0) {
      return false;
    }
    const std::uint64_t request = ++lastRequest;
    const int error = warm->Run(request, folder, arguments, fds[1]);
    sys.Close(fds[1]);
    if (error != 0) {
      sys.Close(fds[0]);
      if (error != EMSGSIZE) {
        NoteCold(path);
        EndWarm();
      }
      return false;
    }
    warmRequest = request;
    warmProgram = path;
    warmArguments = arguments;
    TakeMessages(fds[0]);
    return true;
  }

  std::string WarmRecordPath() const { return recordPath + "-warm"; }

  // The program at `path`, as it is now, is started the usual way from now on.
  void NoteCold(const std::string& path) {
    coldProgram.clear();
    if (CurrentSystemCalls().Stat(path.c_str(), &coldIdentity) == 0) {
      coldProgram = path;
    }
  }

  void EndWarm() {
    if (!warm) {
      return;
    }
    warmWatch.reset();
    warm.reset();
    if (!recordPath.empty()) {
      ForgetRunningProgram(WarmRecordPath());
    }
  }

  // Everything the warm converter says, as it comes.
  void WarmReplies() {
    using Kind = WarmConverter::Reply::Kind;
    for (;;) {
      const WarmConverter::Reply reply = warm->Next(0);
      const bool current = reply.request != 0 && reply.request == warmRequest;
      switch (reply.kind) {
        case Kind::kNone:
          return;
        case Kind::kStarted:
          if (current) {
            warmChild = static_cast<pid_t>(reply.value);
            if (!recordPath.empty()) {
              RecordRunningProgram(recordPath, warmChild);
            }
          } else {
            CurrentSystemCalls().Kill(static_cast<pid_t>(-reply.value), SIGKILL);  // stopped meanwhile
          }
          break;
        case Kind::kEnded:
          if (current) {
            WarmEnded(static_cast<int>(reply.value));
            return;
          }
          break;
        case Kind::kCold:
          if (current) {
            EndWarm();  // loaded from files that have changed since
            StartColdInstead();
            return;
          }
          break;
        case Kind::kGone: {
          // It could not load the program, or died: the program runs the usual way.
          NoteCold(warm->Program());
          EndWarm();
          if (warmRequest != 0) {
            StartColdInstead();
          }
          return;
        }
        case Kind::kReady:
        case Kind::kCancelled:
          break;
      }
    }
  }

  // After killing the running child: waits until the warm converter says
  // it has ended. False when it does not say so in time, or is gone.
  bool AwaitWarmEnd() {
    using Kind = WarmConverter::Reply::Kind;
    const auto deadline = CurrentSystemCalls().Now() + std::chrono::milliseconds(kWarmEndWaitMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - CurrentSystemCalls().Now());
      if (left.count() <= 0) {
        return false;
      }
      const WarmConverter::Reply reply = warm->Next(static_cast<int>(left.count()));
      if (reply.kind == Kind::kGone) {
        return false;
      }
      if (reply.kind == Kind::kStarted && reply.request != warmRequest) {
        CurrentSystemCalls().Kill(static_cast<pid_t>(-reply.value), SIGKILL);
      }
      if (reply.kind == Kind::kEnded && reply.request == warmRequest) {
        return true;
      }
    }
  }

  void WarmEnded(int status) {
    // What it left behind in its group goes with it, as for a program
    // started directly; then what is left in the pipe is all there will be.
    CurrentSystemCalls().Kill(-warmChild, SIGKILL);
    messagesWatch.reset();
    for (std::size_t chunks = 0; chunks < 16 && ReadChunk() > 0; ++chunks) {
    }
    KeepMessages();
    const ProgramEnd end = BackgroundEnd(warmChild, status);
    const std::function<void(const ProgramEnd&)> report = std::move(ended);
    Forget();
    if (report) {
      report(end);  // may start the next program
    }
  }

  // The warm converter could not run the request: the program runs itself.
  void StartColdInstead() {
    const std::string path = warmProgram;
    const std::vector<std::string> arguments = warmArguments;
    std::function<void(const ProgramEnd&)> report = ended;
    const std::string keptPath = messagesPath;
    Forget();  // what the attempt wrote is not the program's
    messagesPath = keptPath;
    ended = report;
    const int error = StartCold(path, arguments);
    if (error != 0) {
      ProgramEnd end;
      end.startError = error;
      Forget();
      if (report) {
        report(end);
      }
    }
  }

  void TakeMessages(int fd) {
    messagesFd = fd;
    messages.clear();
    CurrentSystemCalls().SetNonBlocking(messagesFd);
    messagesWatch = wakeups.WhenReady(messagesFd, [this] { ReadMessages(); });
  }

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
    const ProgramEnd end = BackgroundEnd(waited, status);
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
    warmRequest = 0;
    warmChild = 0;
    warmProgram.clear();
    warmArguments.clear();
    ended = nullptr;
  }

  EventLoopWakeups& wakeups;
  std::string recordPath;
  Network network;
  std::string warmHelper;
  std::unique_ptr<WarmConverter> warm;
  std::unique_ptr<EventLoopWakeups::Watch> warmWatch;
  std::uint64_t lastRequest = 0;
  std::uint64_t warmRequest = 0;  // the run asked of `warm`, 0 when none
  pid_t warmChild = 0;            // its process, once started
  std::string warmProgram;
  std::vector<std::string> warmArguments;
  // A program found not to run warm, as it was then.
  std::string coldProgram;
  struct stat coldIdentity {};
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
                                                          Network network, std::string warmHelper) {
  return std::make_unique<PosixBackgroundPrograms>(wakeups, std::move(recordPath), network, std::move(warmHelper));
}
