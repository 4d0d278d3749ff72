#include "platform/BackgroundPrograms.h"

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

class PosixBackgroundPrograms final : public BackgroundPrograms {
 public:
  PosixBackgroundPrograms(EventLoopWakeups& wakeups, std::string recordPath)
      : wakeups(wakeups), recordPath(std::move(recordPath)) {}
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
    ArgumentVector argv(arguments);
    SpawnSetup setup;
    setup.background = true;
    setup.outputPath = outputPath;
    pid_t started = 0;
    end.startError = sys.Spawn(path.c_str(), argv.Get(), setup, started);
    if (end.startError != 0) {
      return end;
    }
    pid = started;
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
    watch = wakeups.WhenReady(pidFd, [this] { MayHaveEnded(); });
    return end;
  }

  void Stop() override {
    if (pid <= 0) {
      return;
    }
    SystemCalls& sys = CurrentSystemCalls();
    watch.reset();
    sys.Kill(-pid, SIGKILL);
    int status = 0;
    RetryOnInterrupt([&] { return sys.WaitPid(pid, &status, 0); });
    Forget();
  }

 private:
  void MayHaveEnded() {
    SystemCalls& sys = CurrentSystemCalls();
    int status = 0;
    const pid_t waited = RetryOnInterrupt([&] { return sys.WaitPid(pid, &status, WNOHANG); });
    if (waited == 0) {
      return;  // still running
    }
    // What it left behind in its group goes with it.
    sys.Kill(-pid, SIGKILL);
    const ProgramEnd end = EndFromWait(waited, status);
    const std::function<void(const ProgramEnd&)> report = std::move(ended);
    Forget();
    if (report) {
      report(end);  // may start the next program
    }
  }

  void Forget() {
    watch.reset();
    if (pidFd >= 0) {
      CurrentSystemCalls().Close(pidFd);
      pidFd = -1;
    }
    if (!recordPath.empty()) {
      ForgetRunningProgram(recordPath);
    }
    pid = 0;
    ended = nullptr;
  }

  EventLoopWakeups& wakeups;
  std::string recordPath;
  pid_t pid = 0;
  int pidFd = -1;
  std::unique_ptr<EventLoopWakeups::Watch> watch;
  std::function<void(const ProgramEnd&)> ended;
};

}  // namespace

std::unique_ptr<BackgroundPrograms> NewBackgroundPrograms(EventLoopWakeups& wakeups, std::string recordPath) {
  return std::make_unique<PosixBackgroundPrograms>(wakeups, std::move(recordPath));
}
