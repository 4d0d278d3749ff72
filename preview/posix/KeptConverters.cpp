#include "preview/KeptConverters.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/ProgramRecord.h"
#include "platform/posix/BackgroundStart.h"
#include "platform/posix/ProgramLookup.h"
#include "platform/posix/SystemCalls.h"
#include "preview/posix/WarmConverter.h"

namespace {

// A warm converter says a killed child has ended at once; one that does not
// within this is taken for broken and ended with it.
constexpr int kWarmEndWaitMs = 3000;

class WarmConverters final : public KeptConverters {
 public:
  WarmConverters(EventLoopWakeups& wakeups, std::string helper, const BackgroundLimits& limits, std::string recordPath)
      : wakeups(wakeups), helper(std::move(helper)), setup(BackgroundSpawnSetup(limits)),
        recordPath(std::move(recordPath)) {}
  ~WarmConverters() override { Release(); }
  WarmConverters(const WarmConverters&) = delete;
  WarmConverters& operator=(const WarmConverters&) = delete;

  bool Run(const std::vector<std::string>& arguments, std::intptr_t& output, Outcome outcome) override {
    Stop();
    SystemCalls& sys = CurrentSystemCalls();
    ProgramEnd notFound;
    const std::string path = ProgramPathOrError(sys, arguments, notFound);
    if (path.empty()) {
      return false;
    }
    if (warm && !warm->Serves(path)) {
      EndWarm();  // another program by that name now, or the same one reinstalled
    }
    if (!warm) {
      struct stat program {};
      if (sys.Stat(path.c_str(), &program) != 0 || (path == coldProgram && SameFile(program, coldIdentity))) {
        return false;
      }
      warm = WarmConverter::Start(sys, helper, path, setup);
      if (!warm) {
        NoteCold(path);
        return false;
      }
      if (!recordPath.empty()) {
        RecordRunningProgram(WarmRecordPath(), warm->Pid());
      }
      warmWatch = wakeups.WhenReady(warm->Socket(), [this] { Replies(); });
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
    running = request;
    told = std::move(outcome);
    output = fds[0];
    return true;
  }

  void Stop() override {
    if (running == 0) {
      return;
    }
    if (child > 0) {
      CurrentSystemCalls().Kill(-child, SIGKILL);
      if (!AwaitEnd()) {
        EndWarm();
      }
    } else if (warm) {
      warm->Cancel(running);  // not started yet: it never will be
    }
    Forget();
  }

  void Release() override {
    Stop();
    EndWarm();
  }

 private:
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
  void Replies() {
    using Kind = WarmConverter::Reply::Kind;
    for (;;) {
      const WarmConverter::Reply reply = warm->Next(0);
      const bool current = reply.request != 0 && reply.request == running;
      switch (reply.kind) {
        case Kind::kNone:
          return;
        case Kind::kStarted:
          if (current) {
            child = static_cast<pid_t>(reply.value);
            if (!recordPath.empty()) {
              RecordRunningProgram(recordPath, child);
            }
          } else {
            CurrentSystemCalls().Kill(static_cast<pid_t>(-reply.value), SIGKILL);  // stopped meanwhile
          }
          break;
        case Kind::kEnded:
          if (current) {
            Ended(static_cast<int>(reply.value));
            return;
          }
          break;
        case Kind::kCold:
          if (current) {
            EndWarm();  // loaded from files that have changed since
            GoCold();
            return;
          }
          break;
        case Kind::kGone:
          // It could not load the program, or died: the program runs the usual way.
          NoteCold(warm->Program());
          EndWarm();
          if (running != 0) {
            GoCold();
          }
          return;
        case Kind::kReady:
        case Kind::kCancelled:
          break;
      }
    }
  }

  // After killing the running child: waits until the warm converter says
  // it has ended. False when it does not say so in time, or is gone.
  bool AwaitEnd() {
    using Kind = WarmConverter::Reply::Kind;
    SystemCalls& sys = CurrentSystemCalls();
    const auto deadline = sys.Now() + std::chrono::milliseconds(kWarmEndWaitMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - sys.Now());
      if (left.count() <= 0) {
        return false;
      }
      const WarmConverter::Reply reply = warm->Next(static_cast<int>(left.count()));
      if (reply.kind == Kind::kGone) {
        return false;
      }
      if (reply.kind == Kind::kStarted && reply.request != running) {
        sys.Kill(static_cast<pid_t>(-reply.value), SIGKILL);
      }
      if (reply.kind == Kind::kEnded && reply.request == running) {
        return true;
      }
    }
  }

  void Ended(int status) {
    // What it left behind in its group goes with it, as for a program
    // started directly.
    CurrentSystemCalls().Kill(-child, SIGKILL);
    const ProgramEnd end = BackgroundProgramEnd(child, status);
    const std::function<void(const ProgramEnd&)> report = std::move(told.ended);
    Forget();
    if (report) {
      report(end);  // may start the next program
    }
  }

  void GoCold() {
    const std::function<void()> cold = std::move(told.cold);
    Forget();
    if (cold) {
      cold();
    }
  }

  void Forget() {
    running = 0;
    child = 0;
    told = Outcome();
  }

  EventLoopWakeups& wakeups;
  std::string helper;
  SpawnSetup setup;
  std::string recordPath;
  std::unique_ptr<WarmConverter> warm;
  std::unique_ptr<EventLoopWakeups::Watch> warmWatch;
  std::uint64_t lastRequest = 0;
  std::uint64_t running = 0;  // the run asked of `warm`, 0 when none
  pid_t child = 0;            // its process, once started
  Outcome told;
  // A program found not to run warm, as it was then.
  std::string coldProgram;
  struct stat coldIdentity {};
};

}  // namespace

std::unique_ptr<KeptConverters> NewKeptConverters(EventLoopWakeups& wakeups, std::string helper,
                                                  const BackgroundLimits& limits, const std::string& recordPath) {
  return std::make_unique<WarmConverters>(wakeups, std::move(helper), limits, recordPath);
}
