#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/SystemCalls.h"

// A helper process (the installation's warm-converter script, run by the
// program's own Python interpreter) that has loaded one Python program and
// runs it for each request in a fresh child forked from itself, exactly as
// the program's own command would run: the conversion pays neither the
// interpreter's start nor the program's imports, and no run can change the
// state of the next. The helper is a background program like any other
// (SpawnSetup::background), so whatever holds for those holds for it and
// for the children it forks; each child runs in a process group of its own
// and ends should the helper end, and what it started goes with it: the
// group of the run under way is ended here once the helper is gone or
// ended. What the two say to each other is quorel-warm/protocol.py's.
class WarmConverter {
 public:
  struct Reply {
    enum class Kind {
      kNone,       // nothing yet
      kReady,      // it has loaded the program (a helper speaking another version is kGone)
      kStarted,    // `value`: the child's process id (and its group's)
      kEnded,      // `value`: the child's wait status
      kCold,       // what it loaded is no longer what is on disk: nothing ran
      kCancelled,  // the request was cancelled before it started
      kGone,       // the helper has ended (it could not load the program, or died), or is
                   // not one this was built for; the run under way has been ended
    };
    Kind kind = Kind::kNone;
    std::uint64_t request = 0;
    long long value = 0;
  };

  // Starts the helper for the program at `program`, when that is a Python
  // script; nothing (and no process) otherwise. `helper` is the script;
  // `setup` is a background program's, whose standard streams are set here.
  static std::unique_ptr<WarmConverter> Start(SystemCalls& sys, const std::string& helper, const std::string& program,
                                              SpawnSetup setup);
  // Ends the helper (closing its socket ends it too) and waits for it, and
  // ends the run under way.
  ~WarmConverter();
  WarmConverter(const WarmConverter&) = delete;
  WarmConverter& operator=(const WarmConverter&) = delete;

  // Whether it serves the program at `program` as it is on disk now.
  bool Serves(const std::string& program) const;
  const std::string& Program() const { return program; }
  pid_t Pid() const { return pid; }
  // Becomes readable when a reply comes or the helper ends.
  int Socket() const { return socket; }

  // Asks for `arguments` to be run (its first replaced by the program's
  // path, as the system hands a script to its interpreter) in `folder`,
  // with standard output and error into `outputFd`. 0, EMSGSIZE when the
  // request is too long to send (nothing else is wrong), or the errno value
  // of a helper that cannot be reached.
  int Run(std::uint64_t request, const std::string& folder, const std::vector<std::string>& arguments, int outputFd);
  // The request is not to run, or to end if it runs; its replies still come.
  void Cancel(std::uint64_t request);
  // The next reply, waiting at most `timeoutMs` for it.
  Reply Next(int timeoutMs);
  // The version of the messages this speaks; a helper's `ready` names its own.
  static int ProtocolVersion();

 private:
  WarmConverter(std::string program, const struct stat& identity, pid_t pid, int socket)
      : program(std::move(program)), identity(identity), pid(pid), socket(socket) {}

  Reply Read(int timeoutMs);
  void EndRun();

  std::string program;
  struct stat identity;
  pid_t pid;
  int socket;
  // The run under way, as the helper said it started: its request and
  // process group; 0 when none.
  std::uint64_t runRequest = 0;
  pid_t runGroup = 0;
};

// The same program file, unchanged: the same inode, size and modification time.
bool SameFile(const struct stat& one, const struct stat& other);
