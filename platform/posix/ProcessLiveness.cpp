#include "platform/ProcessLiveness.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/posix/SystemCalls.h"

// Signal 0 asks whether the process exists without sending anything.
ProcessLook LookAtProcess(unsigned long pid) {
  if (pid == 0 || pid > static_cast<unsigned long>(INT_MAX)) {
    return ProcessLook::Gone;  // no process can have it
  }
  if (CurrentSystemCalls().Kill(static_cast<pid_t>(pid), 0) == 0) {
    return ProcessLook::Running;
  }
  switch (errno) {
    case ESRCH:
      return ProcessLook::Gone;
    case EPERM:
      return ProcessLook::NotAllowed;
    default:
      return ProcessLook::Unknown;
  }
}

unsigned long OwnProcessId() { return static_cast<unsigned long>(::getpid()); }
