// Running a converter: how a start fails, how the program ended, and the
// executable search, with the system calls scripted or real.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/SystemCalls.h"
#include "process/CommandRunner.h"
#include "test_files.h"

namespace {

// Real calls, except that the start and the waits answer from a script.
class ScriptedCalls : public SystemCalls {
 public:
  struct Wait {
    pid_t result;
    int error;
    int status;
  };

  int spawnError = 0;
  std::vector<Wait> waits;
  std::vector<std::string> spawnedPaths;
  std::vector<std::vector<std::string>> spawned;
  std::size_t waitCalls = 0;

  int Spawn(const char* path, char* const* argv, const SpawnSetup& /*setup*/, pid_t& pid) override {
    spawnedPaths.emplace_back(path);
    spawned.emplace_back();
    for (char* const* argument = argv; *argument != nullptr; ++argument) {
      spawned.back().emplace_back(*argument);
    }
    pid = 4242;
    return spawnError;
  }

  pid_t WaitPid(pid_t pid, int* status, int /*options*/) override {
    EXPECT_EQ(pid, 4242);
    const Wait& wait = waits.at(waitCalls++);
    *status = wait.status;
    errno = wait.error;
    return wait.result;
  }
};

CommandLine Converter() { return std::move(CommandLine("sh").Word("-o").Quoted("my \"notes\".rst.pdf")); }

TEST(RunCommand, FailedStartIsReportedWithItsErrorNumber) {
  ScriptedCalls calls;
  calls.spawnError = EACCES;
  const ScopedSystemCalls scoped(calls);

  const ProgramEnd end = RunCommand(Converter());

  EXPECT_FALSE(end.Started());
  EXPECT_EQ(end.startError, EACCES);
  EXPECT_FALSE(end.Succeeded());
  EXPECT_EQ(calls.waitCalls, 0u);
}

TEST(RunCommand, HandsTheArgumentVectorToTheStartByFullPath) {
  ScriptedCalls calls;
  calls.waits = {{4242, 0, 0}};
  const ScopedSystemCalls scoped(calls);
  RunCommand(Converter());
  ASSERT_EQ(calls.spawned.size(), 1u);
  EXPECT_EQ(calls.spawned[0], (std::vector<std::string>{"sh", "-o", "my \"notes\".rst.pdf"}));
  ASSERT_EQ(calls.spawnedPaths.size(), 1u);
  EXPECT_EQ(calls.spawnedPaths[0].front(), '/');
}

struct WaitCase {
  const char* name;
  std::vector<ScriptedCalls::Wait> waits;
  bool signalled;
  int code;
};

TEST(RunCommand, WaitsForTheEndAndReportsHowItEnded) {
  const int exitedZero = 0;
  const int exitedThree = 3 << 8;  // the wait status of exit(3)
  const std::vector<WaitCase> cases = {
      {"exit 0", {{4242, 0, exitedZero}}, false, 0},
      {"exit 3", {{4242, 0, exitedThree}}, false, 3},
      {"interrupted waits are retried", {{-1, EINTR, 0}, {-1, EINTR, 0}, {4242, 0, exitedZero}}, false, 0},
      {"killed by a signal", {{4242, 0, SIGKILL}}, true, SIGKILL},
      {"wait fails for good", {{-1, ECHILD, 0}}, false, 1},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedCalls calls;
    calls.waits = c.waits;
    const ScopedSystemCalls scoped(calls);

    const ProgramEnd end = RunCommand(Converter());

    EXPECT_TRUE(end.Started());
    EXPECT_EQ(end.signalled, c.signalled);
    EXPECT_EQ(end.code, c.code);
    EXPECT_EQ(end.Succeeded(), !c.signalled && c.code == 0);
    EXPECT_EQ(calls.waitCalls, c.waits.size());
  }
}

// Sets PATH for one scope.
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

// The program is looked up only in absolute folders of PATH: an empty entry
// or a relative one would run a program of that name from the current folder.
TEST(RunCommand, ExecutableSearchUsesAbsoluteFoldersOnly) {
  ScratchFolder scratch("quorel-search");
  const std::string bin = scratch.Path() + "/bin";
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  WriteWhole(bin + "/quorel-probe", "#!/bin/sh\nexit 0\n");
  ASSERT_EQ(chmod((bin + "/quorel-probe").c_str(), 0755), 0);
  WriteWhole(bin + "/quorel-not-executable", "#!/bin/sh\nexit 0\n");
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(bin);
  struct Case {
    const char* path;
    const char* program;
    int startError;
  };
  const std::string absolute = bin;
  const std::vector<Case> cases = {
      {absolute.c_str(), "quorel-probe", 0},
      {"", "quorel-probe", ENOENT},
      {":", "quorel-probe", ENOENT},
      {"/nonexistent:", "quorel-probe", ENOENT},
      {".", "quorel-probe", ENOENT},
      {"bin", "quorel-probe", ENOENT},
      {absolute.c_str(), "quorel-not-executable", EACCES},
      {nullptr, "sh", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("PATH=") + (c.path != nullptr ? c.path : "(unset)") + " " + c.program);
    const ScopedPath path(c.path);
    const ProgramEnd end = RunCommand(CommandLine(c.program));
    EXPECT_EQ(end.startError, c.startError);
  }
  std::filesystem::current_path(cwd);
}

// The real calls: a program gets exactly its arguments, and its exit status
// and signal are told apart.
TEST(RunCommand, RealProgramsRunWithTheirArgumentsByteForByte) {
  EXPECT_TRUE(RunCommand(CommandLine("sh").Word("-c").Quoted("test \"$1\" = 'a \"b\" $x'").Quoted("sh").Quoted(
                             "a \"b\" $x"))
                  .Succeeded());
  const ProgramEnd exited = RunCommand(CommandLine("sh").Word("-c").Word("exit 7"));
  EXPECT_FALSE(exited.signalled);
  EXPECT_EQ(exited.code, 7);
  const ProgramEnd killed = RunCommand(CommandLine("sh").Word("-c").Word("kill -TERM $$"));
  EXPECT_TRUE(killed.signalled);
  EXPECT_EQ(killed.code, SIGTERM);
  EXPECT_EQ(RunCommand(CommandLine("quorel-no-such-program-here")).startError, ENOENT);
}

}  // namespace
