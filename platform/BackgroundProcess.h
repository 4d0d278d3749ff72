#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/EventLoopWakeups.h"
#include "platform/Process.h"

// What each platform gives a program run in the background; which programs
// run, what is kept of their messages and how their end is told is the
// runner's (preview/BackgroundPrograms.h), the same on every platform.

// What a background program gets besides its arguments.
struct BackgroundLimits {
  // No file it writes may grow beyond this many bytes (0: no limit): the
  // system's file size limit where there is one; where there is none
  // (Windows), the files in `folder` made or written while it runs are
  // watched instead, and it is ended once one is larger.
  long long fileSizeLimit = 0;
  // Kept off the network: a network namespace of its own, or a filter where
  // the system allows none; where there is no such cut (Windows), a Python
  // program is guarded from within (networkGuard). Should none be had, it is
  // not started.
  bool withoutNetwork = false;
  // Where there is no such cut (Windows): what guards it, NAME=value entries
  // set over this process's environment, which the runner gives; without
  // them a program kept off the network is not started.
  std::vector<std::string> networkGuard;
  // Its private folder, where it writes.
  std::string folder;
};

// A program started in the background: standard input from the null device,
// standard output and error into a pipe of its own, in a process group (a
// job) of its own, ended should this process die, however it dies.
class BackgroundProcess {
 public:
  // Lets go of its handles; the program is not ended by that.
  virtual ~BackgroundProcess() = default;
  // Ready, for the event loop, once the program has ended.
  virtual std::intptr_t EndHandle() const = 0;
  // How it ended, once it has (`end`); false while it runs.
  virtual bool Ended(ProgramEnd& end) = 0;
  // Ends what it started and left running, without waiting.
  virtual void EndGroup() = 0;
  // Ends it with everything it started, and waits until it is gone.
  virtual void EndAndWait() = 0;
  // Its process id, for a run record.
  virtual long Id() const = 0;
};

struct BackgroundStart {
  ProgramEnd start;  // whether it started, and if not why
  std::unique_ptr<BackgroundProcess> process;
  std::intptr_t output = -1;  // the read end of its output pipe, for ReadPipe
};

// Starts arguments[0], found as RunProgram finds it.
BackgroundStart StartBackgroundProgram(const std::vector<std::string>& arguments, const BackgroundLimits& limits);

// A pipe read as its bytes come, without holding up the event loop.
class PipeReader {
 public:
  // Stops reading and closes the pipe.
  virtual ~PipeReader() = default;
  // The writer has ended: reads what is left, then stops. Should something
  // it started hold the pipe open, the reading stops all the same after
  // kReadsAfterEnd more reads where the pipe can be waited for, and once
  // that something ends (the caller ends it first) where it cannot.
  virtual void Finish() = 0;
};

// Reads `pipe` (taking it over), each piece handed to `received`: from the
// event loop where a pipe can be waited for (POSIX); from a thread of the
// reader's own where it cannot (Windows), and then nothing else may touch
// what `received` writes to until Finish() has returned.
std::unique_ptr<PipeReader> ReadPipe(EventLoopWakeups& wakeups, std::intptr_t pipe,
                                     std::function<void(const char* bytes, std::size_t size)> received);
