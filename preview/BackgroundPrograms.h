#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/EventLoopWakeups.h"
#include "platform/Process.h"
#include "process/ErrorTail.h"
#include "process/RunLimits.h"

// How a program run in the background ended, with the last of what it
// wrote to its standard output and error (kKeptMessageBytes at most).
struct RunEnd {
  ProgramEnd program;
  ErrorTail messages;
};

// Programs started one at a time without waiting, their end reported from
// the event loop: for the options window, which must stay responsive.
class BackgroundPrograms {
 public:
  virtual ~BackgroundPrograms() = default;
  // Starts arguments[0], found as RunProgram finds it, with standard input
  // from the null device, in a process group of its own, ended should this
  // process die. Its standard output and error are read from the event loop
  // as they come; only their last kKeptMessageBytes are kept, so however
  // much it writes, memory does not fill; they come with its end. `folder`
  // is its private folder, where it writes (see the limits below). The
  // result says whether it started (and if not, why); `ended` then runs
  // once from the event loop, unless Stop() comes first.
  virtual ProgramEnd Start(const std::vector<std::string>& arguments, const std::string& folder,
                           std::function<void(const RunEnd& end)> ended) = 0;
  // Ends the running program with everything it started (its process
  // group), and waits until it is gone; its `ended` never runs.
  virtual void Stop() = 0;
  // Ends what is kept running to start the next program sooner (nothing,
  // unless kept warm: see NewBackgroundPrograms), after Stop() if need be.
  // A later Start() starts as the first did.
  virtual void Release() {}
};

// No file a background program writes may grow beyond
// kBackgroundFileSizeLimit: the system's file size limit where there is
// one. Where there is none (Windows), the files in its `folder` made or
// written while it runs are watched instead, and it is ended once one is
// larger. Either way its end says so (ProgramEnd::pastFileSizeLimit).

// Whether the programs started may reach the network. Unreachable: each
// starts in a network namespace of its own, holding nothing but a loopback
// that is down (in a user namespace of its own, where that is how it may be
// had); where the system allows no such namespace, every socket but a local
// one is refused to it. Should neither be had, it is not started. Where the
// system offers no network cut at all (Windows), a Python program is kept
// off the network from within (NetworkGuard.h), the guard written into its
// `folder`; should that fail, it is not started.
enum class Network { kReachable, kUnreachable };

// `recordPath`, when not empty, holds which program runs while it does, so
// that a later start can end it should this process be killed outright
// (see PrivateFolder::RemoveAbandoned); files beginning with that path hold what
// else runs for it.
//
// `warmHelper`, when not empty, is the installation's warm-converter
// script: a program that is a Python script is then kept loaded, by its
// own interpreter running that script, from its first start until
// Release(), and each later start runs in a fresh child of that process:
// the same program, arguments, folder, limits and ending as when started
// directly, without the interpreter's start and the program's imports.
// Whatever cannot be run that way (not a Python script, an import that
// fails, files changed since they were loaded) is started directly, as
// without a helper, and nothing says so. `network` holds for the kept
// process, and so for every child it runs. (Where there is no fork, on
// Windows, nothing is kept loaded.)
std::unique_ptr<BackgroundPrograms> NewBackgroundPrograms(EventLoopWakeups& wakeups, std::string recordPath,
                                                          Network network = Network::kReachable,
                                                          std::string warmHelper = std::string());
