#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/BackgroundProcess.h"
#include "platform/EventLoopWakeups.h"
#include "platform/Process.h"

// A converter kept loaded by the warm-converter script, which runs each
// start in a fresh child of its own (see NewBackgroundPrograms): the
// background runner hands it each run first.
class KeptConverters {
 public:
  // What becomes of a run handed over, told from the event loop.
  struct Outcome {
    std::function<void(const ProgramEnd& end)> ended;  // it ran, and what it started is gone too
    std::function<void()> cold;  // it cannot run that way after all: nothing of it runs, start it directly
  };
  virtual ~KeptConverters() = default;
  // Hands the run of `arguments` over, its standard output and error into a
  // new pipe whose read end `output` is then (for ReadPipe); false when it
  // cannot be run that way, and nothing was started.
  virtual bool Run(const std::vector<std::string>& arguments, std::intptr_t& output, Outcome outcome) = 0;
  // Ends the run handed over, with what it started, and waits until it is
  // gone; its outcome never comes.
  virtual void Stop() = 0;
  // Ends the converter kept loaded, after Stop().
  virtual void Release() = 0;
};

// Kept converters run by `helper`, each started with `limits`, noted in
// files beginning with `recordPath` while they run (when it is not empty);
// null where a converter cannot be kept loaded (no fork: Windows).
std::unique_ptr<KeptConverters> NewKeptConverters(EventLoopWakeups& wakeups, std::string helper,
                                                  const BackgroundLimits& limits, const std::string& recordPath);
