/*
 * Starts programs with posix_spawnp and waits for them with waitpid, through one shared object.
 */
#include <spawn.h>
#include <sys/wait.h>

#include "process/ProcessCalls.h"

extern char** environ;

int ProcessCalls::Spawn(const std::vector<std::string>& arguments, pid_t& pid) {
  // posix_spawnp takes pointers to writable characters, so each argument is copied with its own
  // terminating null. The copies must live until the call returns.
  std::vector<std::vector<char>> storage;
  storage.reserve(arguments.size());
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) {
    storage.emplace_back(argument.begin(), argument.end());
    storage.back().push_back('\0');
    argv.push_back(storage.back().data());
  }
  argv.push_back(nullptr);
  return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
}

pid_t ProcessCalls::WaitPid(pid_t pid, int* status) { return waitpid(pid, status, 0); }

ProcessCalls& RealProcessCalls() {
  static ProcessCalls calls;
  return calls;
}
