#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The system calls the command runner makes. Tests pass a substitute to
// inject a failed start or an interrupted wait.
class ProcessCalls {
 public:
  virtual ~ProcessCalls() = default;
  // Starts arguments[0], found by the executable search, with this process's
  // standard input, output and error. Returns 0, or the errno value.
  virtual int Spawn(const std::vector<std::string>& arguments, pid_t& pid);
  virtual pid_t WaitPid(pid_t pid, int* status);
};

ProcessCalls& RealProcessCalls();
