#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/SystemCalls.h"

// Real calls, except that starting, waiting for and signalling a program
// answer from a script: the started program is always pid 4242.
class ScriptedCalls : public SystemCalls {
 public:
  static constexpr pid_t kPid = 4242;
  struct Wait {
    pid_t result;
    int error;
    int status;
  };

  int spawnError = 0;
  std::vector<Wait> waits;
  std::size_t waitCalls = 0;
  std::vector<std::string> spawnedPaths;
  std::vector<std::vector<std::string>> spawned;
  SpawnSetup setup;
  std::vector<pid_t> killed;

  int Spawn(const char* path, char* const* argv, const SpawnSetup& given, pid_t& pid) override {
    setup = given;
    spawnedPaths.emplace_back(path);
    spawned.emplace_back();
    for (char* const* argument = argv; *argument != nullptr; ++argument) {
      spawned.back().emplace_back(*argument);
    }
    pid = kPid;
    return spawnError;
  }
  // Something to watch that is never ready by itself.
  int PidOpen(pid_t pid) override {
    EXPECT_EQ(pid, kPid);
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  pid_t WaitPid(pid_t pid, int* status, int /*options*/) override {
    EXPECT_EQ(pid, kPid);
    const Wait& wait = waits.at(waitCalls++);
    *status = wait.status;
    errno = wait.error;
    return wait.result;
  }
  int Kill(pid_t pid, int /*signal*/) override {
    killed.push_back(pid);
    return 0;
  }
};

// Sets PATH for one scope; nullptr unsets it.
class ScopedPath {
 public:
  explicit ScopedPath(const char* value) {
    const char* const old = std::getenv("PATH");
    hadOld = old != nullptr;
    previous = hadOld ? old : "";
    if (value == nullptr) {
      unsetenv("PATH");
    } else {
      setenv("PATH", value, 1);
    }
  }
  ~ScopedPath() {
    if (hadOld) {
      setenv("PATH", previous.c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

 private:
  bool hadOld = false;
  std::string previous;
};
