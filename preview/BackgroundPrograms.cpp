/*
 * Runs one program at a time and reports its end from the event loop. Start() stops the earlier
 * run, offers the new one to the kept converter and otherwise starts it directly; on either route
 * TakeMessages() collects output while it runs, and Ended() drains the pipe and reports. Forget()
 * clears what belongs to one run, so it comes before any callback that could start another.
 */
#include "preview/BackgroundPrograms.h"

#include <cerrno>
#include <utility>

#include "platform/BackgroundProcess.h"
#include "platform/ProgramRecord.h"
#include "preview/KeptConverters.h"
#include "preview/NetworkGuard.h"

namespace {

// One program at a time: started directly, or handed to the kept converter
// first; its messages' tail kept as they come, and handed over with its end.
class Runner final : public BackgroundPrograms {
 public:
  Runner(EventLoopWakeups& wakeups, std::string recordPath, Network network, std::string warmHelper)
      : wakeups(wakeups), recordPath(std::move(recordPath)) {
    limits.fileSizeLimit = kBackgroundFileSizeLimit;
    limits.withoutNetwork = network == Network::kUnreachable;
    if (!warmHelper.empty()) {
      // The parameter recordPath was moved from above, so the member is named.
      kept = NewKeptConverters(wakeups, std::move(warmHelper), limits, this->recordPath);
    }
  }
  // Ends the run while the members its callbacks use still exist.
  ~Runner() override { Release(); }
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  ProgramEnd Start(const std::vector<std::string>& arguments, const std::string& folder,
                   std::function<void(const RunEnd&)> whenEnded) override {
    Stop();
    limits.folder = folder;
    ended = std::move(whenEnded);
    std::intptr_t output = -1;
    // Outcomes come from the event loop, so handedOver and the reader are set before either can
    // run.
    if (kept && kept->Run(arguments, output, {[this](const ProgramEnd& end) { Ended(end); },
                                              [this, arguments] { StartDirectlyInstead(arguments); }})) {
      handedOver = true;
      TakeMessages(output);
      return ProgramEnd();
    }
    ProgramEnd start = StartDirectly(arguments);
    // The result already tells the caller, so whenEnded must not run as well.
    if (!start.Started()) {
      ended = nullptr;
    }
    return start;
  }

  void Stop() override {
    if (process) {
      process->EndAndWait();
    } else if (handedOver) {
      kept->Stop();
    } else {
      return;
    }
    Forget();
  }

  void Release() override {
    Stop();
    if (kept) {
      kept->Release();
    }
  }

 private:
  ProgramEnd StartDirectly(const std::vector<std::string>& arguments) {
    if (limits.withoutNetwork) {
      ProgramEnd guardless;
      if (!ReadyNetworkGuard(limits, guardless.startError)) {
        // A failure that left no code becomes EINVAL, since a startError of 0 would not show one.
        guardless.startError = guardless.startError != 0 ? guardless.startError : EINVAL;
        return guardless;
      }
    }
    BackgroundStart started = StartBackgroundProgram(arguments, limits);
    if (!started.start.Started()) {
      return started.start;
    }
    process = std::move(started.process);
    if (!recordPath.empty()) {
      RecordRunningProgram(recordPath, process->Id());
    }
    TakeMessages(started.output);
    endWatch = wakeups.WhenReady(process->EndHandle(), [this] { MayHaveEnded(); });
    return started.start;
  }

  // The kept converter could not run it: the program runs itself, and what
  // the attempt wrote is not the program's.
  void StartDirectlyInstead(const std::vector<std::string>& arguments) {
    // Moved out first, because Forget() clears ended; a copy goes back for the direct run.
    std::function<void(const RunEnd&)> report = std::move(ended);
    Forget();
    ended = report;
    // Start() has already returned to its caller, so a failure now can only be told through the
    // callback.
    const ProgramEnd start = StartDirectly(arguments);
    if (!start.Started()) {
      ended = nullptr;
      if (report) {
        RunEnd end;
        end.program = start;
        report(end);
      }
    }
  }

  void TakeMessages(std::intptr_t output) {
    messages = ErrorTail();
    reader = ReadPipe(wakeups, output, [this](const char* bytes, std::size_t size) { messages.Received(bytes, size); });
  }

  void MayHaveEnded() {
    ProgramEnd end;
    // A wake-up need not mean the end; the watch stays for the next one.
    if (!process->Ended(end)) {
      return;
    }
    // What it left behind in its group goes with it.
    process->EndGroup();
    Ended(end);
  }

  // Both routes arrive here after the program's group is gone, so no writer of its own keeps
  // adding to the pipe.
  void Ended(const ProgramEnd& program) {
    // What is left in the pipe is all there will ever be.
    reader->Finish();
    RunEnd end;
    end.program = program;
    end.messages = std::move(messages);
    const std::function<void(const RunEnd&)> report = std::move(ended);
    // Before the callback: if that starts another program, clearing afterwards would wipe out the
    // new run.
    Forget();
    if (report) {
      report(end);  // may start the next program
    }
  }

  void Forget() {
    // The watch goes before the process whose end handle it waits on.
    endWatch.reset();
    reader.reset();
    process.reset();
    handedOver = false;
    messages = ErrorTail();
    if (!recordPath.empty()) {
      ForgetRunningProgram(recordPath);
    }
    ended = nullptr;
  }

  EventLoopWakeups& wakeups;
  std::string recordPath;
  BackgroundLimits limits;
  std::unique_ptr<KeptConverters> kept;
  bool handedOver = false;  // the run is the kept converter's
  std::unique_ptr<BackgroundProcess> process;
  std::unique_ptr<EventLoopWakeups::Watch> endWatch;
  std::unique_ptr<PipeReader> reader;
  ErrorTail messages;
  std::function<void(const RunEnd&)> ended;
};

}  // namespace

std::unique_ptr<BackgroundPrograms> NewBackgroundPrograms(EventLoopWakeups& wakeups, std::string recordPath,
                                                          Network network, std::string warmHelper) {
  return std::make_unique<Runner>(wakeups, std::move(recordPath), network, std::move(warmHelper));
}
