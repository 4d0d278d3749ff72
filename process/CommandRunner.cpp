#include "process/CommandRunner.h"

#include <sys/wait.h>

#include <cerrno>

#include "platform/MessageBox.h"

RunOutcome RunCommand(const CommandLine& command, ProcessCalls& calls) {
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
  if (waited < 0) {
    outcome.exitStatus = 1;
  } else if (WIFEXITED(status)) {
    outcome.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.exitStatus = 128 + WTERMSIG(status);
  } else {
    outcome.exitStatus = 1;
  }
  return outcome;
}
