#pragma once

#include "process/CommandLine.h"
#include "process/ProcessCalls.h"

struct RunOutcome {
  bool started = false;
  // The program's exit status; 128 + the signal number when a signal ended it.
  int exitStatus = 0;

  bool Succeeded() const { return started && exitStatus == 0; }
};

// Runs the command with this process's standard streams and waits, without a
// time limit, until it has ended. A command that cannot be started is
// reported in a box showing its command line.
RunOutcome RunCommand(const CommandLine& command, ProcessCalls& calls = RealProcessCalls());
