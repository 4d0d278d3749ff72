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

#include <chrono>
#include <cstdio>
#include <fstream>

#include "platform/posix/SystemCalls.h"
#include "process/CommandRunner.h"
#include "scripted_calls.h"
#include "test_files.h"

namespace {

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

// What a program wrote to its standard error, as the listener heard it.
class Heard : public ErrorOutputListener {
 public:
  std::string bytes;
  void Received(const char* data, std::size_t size) override { bytes.append(data, size); }
};

// Real calls, but for the faults a case injects into the pipe's handling.
class PipeFaults : public SystemCalls {
 public:
  bool noPipe = false;
  int stderrWriteError = 0;
  int interruptedReads = 0;
  int interruptedPolls = 0;
  std::vector<SpawnSetup> setups;

  int Pipe(int fds[2]) override {
    if (noPipe) {
      errno = EMFILE;
      return -1;
    }
    return SystemCalls::Pipe(fds);
  }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    if (fd == 2 && stderrWriteError != 0) {
      errno = stderrWriteError;
      return -1;
    }
    return SystemCalls::Write(fd, data, size);
  }
  ssize_t Read(int fd, void* data, std::size_t size) override {
    if (interruptedReads > 0) {
      --interruptedReads;
      errno = EINTR;
      return -1;
    }
    return SystemCalls::Read(fd, data, size);
  }
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override {
    if (interruptedPolls > 0) {
      --interruptedPolls;
      errno = EINTR;
      return -1;
    }
    return SystemCalls::Poll(fds, count, timeoutMs);
  }
  int Spawn(const char* path, char* const* argv, const SpawnSetup& setup, pid_t& pid) override {
    setups.push_back(setup);
    return SystemCalls::Spawn(path, argv, setup, pid);
  }
};

struct PassOnCase {
  const char* name;
  const char* script;
  void (*inject)(PipeFaults& calls);
  std::string onStderr;  // what reached this process's stderr
  std::string heard;
  bool throughPipe;
  bool signalled;
  int code;
};

// The program's stderr goes on to ours unchanged and to the listener; with no
// pipe the program writes to ours itself; a reader of ours that has gone
// loses the bytes but not the listener's copy.
TEST(RunCommand, PassesStderrOnThroughAPipeAndToTheListener) {
  const std::string written = "caf\xE9\nTraceback\nLayoutError";
  const char* const writes = "printf 'caf\\351\\nTraceback\\nLayoutError' >&2; exit 3";
  const std::vector<PassOnCase> cases = {
      {"passed on and heard", writes, [](PipeFaults&) {}, written, written, true, false, 3},
      {"interrupted polls and reads are retried", writes,
       [](PipeFaults& calls) {
         calls.interruptedPolls = 3;
         calls.interruptedReads = 3;
       },
       written, written, true, false, 3},
      {"no pipe to be had", writes, [](PipeFaults& calls) { calls.noPipe = true; }, written, "", false, false, 3},
      {"nobody reads our stderr", writes, [](PipeFaults& calls) { calls.stderrWriteError = EPIPE; }, "", written,
       true, false, 3},
      {"killed after a line", "echo last >&2; kill -TERM $$", [](PipeFaults&) {}, "last\n", "last\n", true, true,
       SIGTERM},
      {"silent", "exit 0", [](PipeFaults&) {}, "", "", true, false, 0},
  };
  for (const PassOnCase& c : cases) {
    SCOPED_TRACE(c.name);
    PipeFaults calls;
    c.inject(calls);
    const ScopedSystemCalls scoped(calls);
    Heard heard;

    testing::internal::CaptureStderr();
    const ProgramEnd end = RunCommand(CommandLine("sh").Word("-c").Quoted(c.script), &heard);
    const std::string onStderr = testing::internal::GetCapturedStderr();

    EXPECT_EQ(onStderr, c.onStderr);
    EXPECT_EQ(heard.bytes, c.heard);
    EXPECT_EQ(end.signalled, c.signalled);
    EXPECT_EQ(end.code, c.code);
    ASSERT_EQ(calls.setups.size(), 1u);
    EXPECT_EQ(calls.setups[0].errorFd >= 0, c.throughPipe);
    // The program gets SIGPIPE as this process was given it (its default
    // here), in a process group of its own.
    EXPECT_TRUE(calls.setups[0].defaultPipeSignal);
    EXPECT_TRUE(calls.setups[0].ownGroup);
  }
}

TEST(RunCommand, WithoutAListenerTheProgramKeepsOurStderr) {
  PipeFaults calls;
  const ScopedSystemCalls scoped(calls);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(RunCommand(CommandLine("sh").Word("-c").Word("echo said >&2")).Succeeded());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "said\n");
  ASSERT_EQ(calls.setups.size(), 1u);
  EXPECT_EQ(calls.setups[0].errorFd, -1);
  EXPECT_TRUE(calls.setups[0].defaultPipeSignal);
}

// Something the program left running in the background keeps the pipe
// open; the program's own end still ends the wait.
TEST(RunCommand, AProgramThatEndsIsNotWaitedForPastItsEnd) {
  ScratchFolder scratch("quorel-background");
  const std::string pidFile = scratch.Path() + "/background.pid";
  Heard heard;
  const auto started = std::chrono::steady_clock::now();
  testing::internal::CaptureStderr();
  const ProgramEnd end =
      RunCommand(CommandLine("sh").Word("-c").Quoted("sleep 60 & echo $! > '" + pidFile + "'; echo done >&2"), &heard);
  testing::internal::GetCapturedStderr();
  const auto took = std::chrono::steady_clock::now() - started;
  pid_t background = 0;
  std::ifstream(pidFile) >> background;
  if (background > 0) {
    kill(background, SIGKILL);
  }
  EXPECT_TRUE(end.Succeeded());
  EXPECT_EQ(heard.bytes, "done\n");
  EXPECT_LT(took, std::chrono::seconds(30));
}

}  // namespace
