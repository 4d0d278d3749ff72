// Programs started for the options window's previews: the same look-up and
// the same seam as a conversion, their end told through the event loop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/BackgroundPrograms.h"
#include "platform/posix/SystemCalls.h"
#include "test_files.h"

namespace {

// The event loop, played by the test: it holds what is being watched.
class HeldWakeups : public EventLoopWakeups {
 public:
  struct Held : Watch {
    explicit Held(HeldWakeups& owner) : owner(owner) {}
    ~Held() override { owner.ready = nullptr; }
    HeldWakeups& owner;
  };
  std::unique_ptr<Watch> WhenReady(std::intptr_t handle, std::function<void()> callback) override {
    fd = static_cast<int>(handle);
    ready = std::move(callback);
    return std::make_unique<Held>(*this);
  }
  // Waits until the watched descriptor is ready, as the event loop would, then calls back.
  void RunUntilReady() {
    ASSERT_TRUE(ready);
    pollfd wanted{fd, POLLIN, 0};
    ASSERT_EQ(poll(&wanted, 1, 10000), 1);
    const std::function<void()> call = ready;
    call();
  }
  int fd = -1;
  std::function<void()> ready;
};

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
  std::size_t waitCalls = 0;
  std::vector<pid_t> killed;
  SpawnSetup setup;

  int Spawn(const char* /*path*/, char* const* /*argv*/, const SpawnSetup& given, pid_t& pid) override {
    setup = given;
    pid = 4242;
    return spawnError;
  }
  int PidOpen(pid_t pid) override {
    EXPECT_EQ(pid, 4242);
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  pid_t WaitPid(pid_t pid, int* status, int /*options*/) override {
    EXPECT_EQ(pid, 4242);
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

TEST(BackgroundPrograms, AFailedStartIsReportedAtOnceWithItsErrorNumber) {
  ScriptedCalls calls;
  calls.spawnError = EACCES;
  const ScopedSystemCalls scoped(calls);
  HeldWakeups wakeups;
  const auto programs = NewBackgroundPrograms(wakeups, "");
  bool ended = false;
  const ProgramEnd start = programs->Start({"sh", "-c", "exit 0"}, "/dev/null", [&](const ProgramEnd&) { ended = true; });
  EXPECT_EQ(start.startError, EACCES);
  EXPECT_FALSE(wakeups.ready) << "nothing to watch";
  EXPECT_FALSE(ended);
}

// How the end is told: an exit status of 137 is not signal 9, an
// interrupted wait is tried again, and a wakeup before the end is ignored.
TEST(BackgroundPrograms, TheEndIsToldAsItHappened) {
  struct Case {
    const char* name;
    std::vector<ScriptedCalls::Wait> waits;
    bool signalled;
    int code;
  };
  const std::vector<Case> cases = {
      {"exit 137", {{4242, 0, 137 << 8}}, false, 137},
      {"signal 9", {{4242, 0, SIGKILL}}, true, SIGKILL},
      {"interrupted, then exit 0", {{-1, EINTR, 0}, {4242, 0, 0}}, false, 0},
      {"woken while still running", {{0, 0, 0}, {4242, 0, 2 << 8}}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedCalls calls;
    calls.waits = c.waits;
    const ScopedSystemCalls scoped(calls);
    HeldWakeups wakeups;
    const auto programs = NewBackgroundPrograms(wakeups, "");
    std::optional<ProgramEnd> ended;
    const ProgramEnd start =
        programs->Start({"sh", "-c", "x"}, "/tmp/log", [&](const ProgramEnd& end) { ended = end; });
    ASSERT_TRUE(start.Started());
    EXPECT_TRUE(calls.setup.background);
    EXPECT_EQ(calls.setup.outputPath, "/tmp/log");
    while (!ended && wakeups.ready) {
      const std::function<void()> call = wakeups.ready;
      call();
    }
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->signalled, c.signalled);
    EXPECT_EQ(ended->code, c.code);
    EXPECT_EQ(calls.waitCalls, c.waits.size());
    EXPECT_EQ(calls.killed, std::vector<pid_t>{-4242}) << "what it left in its group goes too";
    EXPECT_FALSE(wakeups.ready) << "no longer watched";
  }
}

// Sets PATH for one scope.
class ScopedPath {
 public:
  explicit ScopedPath(const char* value) : hadOld(std::getenv("PATH") != nullptr) {
    previous = hadOld ? std::getenv("PATH") : "";
    setenv("PATH", value, 1);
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
  bool hadOld;
  std::string previous;
};

// The same safety rule as a conversion: a relative or empty PATH entry is
// never searched, so a program of that name in the current folder never runs.
TEST(BackgroundPrograms, OnlyAbsoluteFoldersOfPathAreSearched) {
  ScratchFolder scratch("quorel-search");
  const std::string bin = scratch.Path() + "/bin";
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  WriteWhole(bin + "/quorel-probe", "#!/bin/sh\nexit 0\n");
  ASSERT_EQ(chmod((bin + "/quorel-probe").c_str(), 0755), 0);
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(bin);
  struct Case {
    std::string path;
    int startError;
  };
  for (const Case& c : {Case{bin, 0}, Case{"", ENOENT}, Case{".", ENOENT}, Case{"bin", ENOENT}, Case{":", ENOENT}}) {
    SCOPED_TRACE("PATH=" + c.path);
    const ScopedPath path(c.path.c_str());
    HeldWakeups wakeups;
    const auto programs = NewBackgroundPrograms(wakeups, "");
    std::optional<ProgramEnd> ended;
    const ProgramEnd start =
        programs->Start({"quorel-probe"}, scratch.Path() + "/log", [&](const ProgramEnd& end) { ended = end; });
    EXPECT_EQ(start.startError, c.startError);
    if (start.Started()) {
      wakeups.RunUntilReady();
      ASSERT_TRUE(ended.has_value());
      EXPECT_TRUE(ended->Succeeded());
    }
  }
  std::filesystem::current_path(cwd);
}

// Alive, not a zombie waiting to be reaped (a container's first process may never reap).
bool Runs(pid_t pid) {
  const std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
  const std::string::size_type close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Real programs: messages go into the log, the end is told, and Stop ends
// what the program started in the background too.
TEST(BackgroundPrograms, RealProgramsLogTheirMessagesAndStopEndsTheirWholeGroup) {
  ScratchFolder scratch("quorel-background");
  const std::string log = scratch.Path() + "/log";
  HeldWakeups wakeups;
  const auto programs = NewBackgroundPrograms(wakeups, scratch.Path() + "/.running-test");
  std::optional<ProgramEnd> ended;
  ASSERT_TRUE(programs->Start({"sh", "-c", "echo out; echo err >&2; exit 3"}, log,
                              [&](const ProgramEnd& end) { ended = end; })
                  .Started());
  wakeups.RunUntilReady();
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->code, 3);
  EXPECT_EQ(ReadWhole(log), "out\nerr\n");
  EXPECT_FALSE(std::filesystem::exists(scratch.Path() + "/.running-test")) << "the note goes with the program";

  const std::string pids = scratch.Path() + "/pids";
  ended.reset();
  ASSERT_TRUE(programs->Start({"sh", "-c", "sleep 60 & echo $$ $! > \"$0\"; wait", pids}, log,
                              [&](const ProgramEnd& end) { ended = end; })
                  .Started());
  EXPECT_TRUE(std::filesystem::exists(scratch.Path() + "/.running-test")) << "noted while it runs";
  for (int i = 0; i < 500 && ReadWhole(pids).find('\n') == std::string::npos; ++i) {
    usleep(10000);
  }
  const std::string both = ReadWhole(pids);
  const pid_t shell = std::stoi(both);
  const pid_t sleeper = std::stoi(both.substr(both.find(' ') + 1));
  ASSERT_TRUE(Runs(sleeper));
  programs->Stop();
  EXPECT_FALSE(ended.has_value()) << "a stopped program's end is not told";
  EXPECT_FALSE(Runs(shell));
  // The kill reaches the rest of the group as the kernel delivers it.
  for (int i = 0; i < 500 && Runs(sleeper); ++i) {
    usleep(10000);
  }
  EXPECT_FALSE(Runs(sleeper)) << "what it started in the background went too";
}

}  // namespace
