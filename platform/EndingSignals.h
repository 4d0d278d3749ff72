#pragma once

#include <functional>
#include <memory>

#include "platform/EventLoopWakeups.h"

// While it exists, no signal that would end this process and that it can
// catch ends it at once (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM
// and the rest: all but SIGKILL, SIGSTOP and a fault of its own):
// `received` runs from the event loop with the signal's number, so that the
// program can end its children, remove its files and leave. Each signal is
// caught once; the same signal again then acts as it normally does.
class EndingSignals {
 public:
  virtual ~EndingSignals() = default;
};

std::unique_ptr<EndingSignals> WatchEndingSignals(EventLoopWakeups& wakeups, std::function<void(int signal)> received);
