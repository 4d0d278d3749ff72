#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "process/CommandRunner.h"

namespace {

struct Box {
  std::string text;
  std::string caption;
};

// Answers the runner's system calls from a script: the result of the start,
// then one result per wait.
class ScriptedCalls : public ProcessCalls {
 public:
  struct Wait {
    pid_t result;
    int error;
    int status;
  };

  int spawnError = 0;
  std::vector<Wait> waits;
  std::vector<std::vector<std::string>> spawned;
  std::size_t waitCalls = 0;

  int Spawn(const std::vector<std::string>& arguments, pid_t& pid) override {
    spawned.push_back(arguments);
    pid = 4242;
    return spawnError;
  }

  pid_t WaitPid(pid_t pid, int* status) override {
    EXPECT_EQ(pid, 4242);
    const Wait& wait = waits.at(waitCalls++);
    *status = wait.status;
    errno = wait.error;
    return wait.result;
  }
};

CommandLine Converter() { return std::move(CommandLine("rst2pdf").Word("-o").Quoted("my \"notes\".rst.pdf")); }

TEST(RunCommand, FailedStartShowsTheCommandLineAndCarriesOn) {
  std::vector<Box> boxes;
  const ScopedMessageBoxPresenter presenter(
      [&boxes](const std::string& text, const std::string& caption) { boxes.push_back({text, caption}); });
  ScriptedCalls calls;
  calls.spawnError = ENOENT;

  const RunOutcome outcome = RunCommand(Converter(), calls);

  EXPECT_FALSE(outcome.started);
  EXPECT_FALSE(outcome.Succeeded());
  EXPECT_EQ(calls.waitCalls, 0u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "CreateProcess failed.\nCmdline: rst2pdf -o \"my \\\"notes\\\".rst.pdf\"");
  EXPECT_EQ(boxes[0].caption, "Failed to execute command");
}

TEST(RunCommand, HandsTheArgumentVectorToTheStart) {
  ScriptedCalls calls;
  calls.waits = {{4242, 0, 0}};
  RunCommand(Converter(), calls);
  ASSERT_EQ(calls.spawned.size(), 1u);
  EXPECT_EQ(calls.spawned[0], (std::vector<std::string>{"rst2pdf", "-o", "my \"notes\".rst.pdf"}));
}

struct WaitCase {
  const char* name;
  std::vector<ScriptedCalls::Wait> waits;
  int exitStatus;
  bool succeeded;
};

TEST(RunCommand, WaitsForTheEndAndReportsHowItEnded) {
  const int exitedZero = 0;
  const int exitedThree = 3 << 8;  // the wait status of exit(3)
  const std::vector<WaitCase> cases = {
      {"exit 0", {{4242, 0, exitedZero}}, 0, true},
      {"exit 3", {{4242, 0, exitedThree}}, 3, false},
      {"interrupted waits are retried", {{-1, EINTR, 0}, {-1, EINTR, 0}, {4242, 0, exitedZero}}, 0, true},
      {"killed by a signal", {{4242, 0, SIGKILL}}, 128 + SIGKILL, false},
      {"wait fails for good", {{-1, ECHILD, 0}}, 1, false},
  };
  for (const WaitCase& c : cases) {
    std::vector<Box> boxes;
    const ScopedMessageBoxPresenter presenter(
        [&boxes](const std::string& text, const std::string& caption) { boxes.push_back({text, caption}); });
    ScriptedCalls calls;
    calls.waits = c.waits;

    const RunOutcome outcome = RunCommand(Converter(), calls);

    EXPECT_TRUE(outcome.started) << c.name;
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << c.name;
    EXPECT_EQ(outcome.Succeeded(), c.succeeded) << c.name;
    EXPECT_EQ(calls.waitCalls, c.waits.size()) << c.name;
    EXPECT_TRUE(boxes.empty()) << c.name;
  }
}

// The real calls: a program on PATH gets exactly its arguments, and one that
// is not there cannot be started.
TEST(RunCommand, RealProgramsRunAndMissingOnesAreReported) {
  ScopedMessageBoxPresenter presenter([](const std::string&, const std::string&) {});
  EXPECT_TRUE(RunCommand(CommandLine("sh").Word("-c").Quoted("test \"$1\" = 'a \"b\" $x'").Quoted("sh").Quoted(
                             "a \"b\" $x"))
                  .Succeeded());
  EXPECT_EQ(RunCommand(CommandLine("sh").Word("-c").Word("exit 7")).exitStatus, 7);
  EXPECT_FALSE(RunCommand(CommandLine("quorel-no-such-program-here")).started);
}

}  // namespace
