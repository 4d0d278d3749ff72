#include "process/CommandRunner.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

#include "platform/MessageBox.h"

namespace {

// How the program ended, as a shell would put it; 1 when that is unknown.
int ExitStatus(pid_t waited, int status) {
  if (waited >= 0 && WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  if (waited >= 0 && WIFSIGNALED(status)) {
    return 128 + WTERMSIG(status);
  }
  return 1;
}

}  // namespace

RunOutcome RunCommand(const CommandLine& command, ProcessCalls& calls) {
  // What this process has written so far comes before the converter's output.
  static_cast<void>(std::fflush(nullptr));
  pid_t pid = 0;
  if (calls.Spawn(command.Arguments(), pid) != 0) {
    ShowMessageBox("CreateProcess failed.\nCmdline: " + command.Text(), "Failed to execute command");
    return {};
  }
  int status = 0;
  pid_t waited = 0;
  do {
    waited = calls.WaitPid(pid, &status);
  } while (waited < 0 && errno == EINTR);

  RunOutcome outcome;
  outcome.started = true;
  outcome.exitStatus = ExitStatus(waited, status);
  return outcome;
}
