/*
 * Turns waitpid's result into a signal number or an exit code, with 1 for a failed wait.
 */
#include "platform/posix/WaitStatus.h"

#include <sys/wait.h>

ProgramEnd EndFromWait(pid_t waited, int status) {
  ProgramEnd end;
  if (waited >= 0 && WIFSIGNALED(status)) {
    end.signalled = true;
    end.code = WTERMSIG(status);
  } else {
    end.code = waited >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }
  return end;
}
