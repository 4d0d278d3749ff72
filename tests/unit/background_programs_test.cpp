// Programs started for the options window's previews: the same look-up and
// the same seam as a conversion, their end told through the event loop.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "preview/BackgroundPrograms.h"
#include "platform/posix/SystemCalls.h"
#include "scripted_calls.h"
#include "test_files.h"

namespace {

// The event loop, played by the test: it holds what is being watched.
class HeldWakeups : public EventLoopWakeups {
 public:
  struct Held : Watch {
    Held(HeldWakeups& owner, int id) : owner(owner), id(id) {}
    ~Held() override { owner.watches.erase(id); }
    HeldWakeups& owner;
    int id;
  };
  std::unique_ptr<Watch> WhenReady(std::intptr_t handle, std::function<void()> callback) override {
    watches[++lastId] = {static_cast<int>(handle), std::move(callback)};
    return std::make_unique<Held>(*this, lastId);
  }
  bool Watching() const { return !watches.empty(); }
  // Calls back every watch once, as if each were ready.
  void CallAll() {
    for (const int id : Ids()) {
      const auto found = watches.find(id);
      if (found != watches.end()) {
        const std::function<void()> call = found->second.second;
        call();
      }
    }
  }
  // Waits until a watched descriptor is ready, as the event loop would, then calls back those that are.
  void RunUntilReady() {
    ASSERT_TRUE(Watching());
    std::vector<pollfd> wanted;
    std::vector<int> ids = Ids();
    for (const int id : ids) {
      wanted.push_back({watches[id].first, POLLIN, 0});
    }
    ASSERT_GT(poll(wanted.data(), wanted.size(), 10000), 0);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const auto found = watches.find(ids[i]);
      if (wanted[i].revents != 0 && found != watches.end()) {
        const std::function<void()> call = found->second.second;
        call();
      }
    }
  }
  // Until `done`, or nothing is watched any more.
  void RunUntil(const std::function<bool()>& done) {
    while (!done() && Watching()) {
      RunUntilReady();
    }
  }

 private:
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const auto& entry : watches) {
      ids.push_back(entry.first);
    }
    return ids;
  }
  std::map<int, std::pair<int, std::function<void()>>> watches;
  int lastId = 0;
};

TEST(BackgroundPrograms, AFailedStartIsReportedAtOnceWithItsErrorNumber) {
  ScriptedCalls calls;
  calls.spawnError = EACCES;
  const ScopedSystemCalls scoped(calls);
  HeldWakeups wakeups;
  const auto programs = NewBackgroundPrograms(wakeups, "");
  bool ended = false;
  const ProgramEnd start = programs->Start({"sh", "-c", "exit 0"}, "/tmp", [&](const RunEnd&) { ended = true; });
  EXPECT_EQ(start.startError, EACCES);
  EXPECT_FALSE(wakeups.Watching()) << "nothing to watch";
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
        programs->Start({"sh", "-c", "x"}, "/tmp", [&](const RunEnd& end) { ended = end.program; });
    ASSERT_TRUE(start.Started());
    EXPECT_TRUE(calls.setup.background);
    EXPECT_GE(calls.setup.outputFd, 0) << "its messages come through a pipe";
    EXPECT_EQ(calls.setup.fileSizeLimit, kBackgroundFileSizeLimit);
    while (!ended && wakeups.Watching()) {
      wakeups.CallAll();
    }
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->signalled, c.signalled);
    EXPECT_EQ(ended->code, c.code);
    EXPECT_EQ(calls.waitCalls, c.waits.size());
    EXPECT_EQ(calls.killed, std::vector<pid_t>{-4242}) << "what it left in its group goes too";
    EXPECT_FALSE(wakeups.Watching()) << "no longer watched";
  }
}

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
        programs->Start({"quorel-probe"}, scratch.Path(), [&](const RunEnd& end) { ended = end.program; });
    EXPECT_EQ(start.startError, c.startError);
    if (start.Started()) {
      wakeups.RunUntil([&] { return ended.has_value(); });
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

// A killed process may take a moment to be gone.
bool GoneSoon(pid_t pid) {
  for (int i = 0; i < 200 && Runs(pid); ++i) {
    usleep(10000);
  }
  return !Runs(pid);
}

// Real programs: their messages come with the end, nothing is written for
// them, and Stop ends what the program started in the background too.
TEST(BackgroundPrograms, RealProgramsHandOverTheirMessagesAndStopEndsTheirWholeGroup) {
  ScratchFolder scratch("quorel-background");
  HeldWakeups wakeups;
  const auto programs = NewBackgroundPrograms(wakeups, scratch.Path() + "/.running-test");
  std::optional<ProgramEnd> ended;
  std::string messages;
  ASSERT_TRUE(programs->Start({"sh", "-c", "echo out; echo err >&2; exit 3"}, scratch.Path(),
                              [&](const RunEnd& end) {
                                ended = end.program;
                                messages = end.messages.Bytes();
                              })
                  .Started());
  wakeups.RunUntil([&] { return ended.has_value(); });
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->code, 3);
  EXPECT_EQ(messages, "out\nerr\n");
  EXPECT_TRUE(std::filesystem::is_empty(scratch.Path())) << "no log, and the note goes with the program";

  const std::string pids = scratch.Path() + "/pids";
  ended.reset();
  ASSERT_TRUE(programs->Start({"sh", "-c", "sleep 60 & echo $$ $! > \"$0\"; wait", pids}, scratch.Path(),
                              [&](const RunEnd& end) { ended = end.program; })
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
  EXPECT_TRUE(GoneSoon(sleeper)) << "what it started in the background went too";
}

// However much a program writes, only the tail is kept; what it started in the background and left holding its output does
// not keep its end from being told, and goes with it.
TEST(BackgroundPrograms, MessagesKeepABoundedTail) {
  ScratchFolder scratch("quorel-background");
  const std::string pids = scratch.Path() + "/pids";
  struct Case {
    const char* name;
    std::string script;
    std::string tail;
  };
  const std::vector<Case> cases = {
      {"20 MB of messages", "head -c 20000000 /dev/zero | tr '\\0' x; echo; echo last line >&2; exit 1", "x\nlast line\n"},
      {"a background process keeps the pipe open",
       "sleep 60 & echo $! > \"$0\"; echo started; exit 0", "started\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldWakeups wakeups;
    const auto programs = NewBackgroundPrograms(wakeups, "");
    std::optional<ProgramEnd> ended;
    std::string kept;
    ASSERT_TRUE(programs
                    ->Start({"sh", "-c", c.script, pids}, scratch.Path(),
                            [&](const RunEnd& end) {
                              ended = end.program;
                              kept = end.messages.Bytes();
                            })
                    .Started());
    wakeups.RunUntil([&] { return ended.has_value(); });
    ASSERT_TRUE(ended.has_value());
    EXPECT_LE(kept.size(), kKeptMessageBytes);
    EXPECT_EQ(kept.substr(kept.size() - std::min(kept.size(), c.tail.size())), c.tail);
    EXPECT_FALSE(wakeups.Watching());
    if (std::filesystem::exists(pids)) {
      EXPECT_TRUE(GoneSoon(std::stoi(ReadWhole(pids)))) << "what it left running went with it";
      std::filesystem::remove(pids);
    }
  }
}

// A listening socket on the loopback that counts who reached it.
class LoopbackListener {
 public:
  LoopbackListener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(listen(fd, 8), 0);
    EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
    port = ntohs(address.sin_port);
  }
  ~LoopbackListener() { close(fd); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  int Reached() {
    int count = 0;
    for (int accepted = accept(fd, nullptr, nullptr); accepted >= 0; accepted = accept(fd, nullptr, nullptr)) {
      close(accepted);
      ++count;
    }
    return count;
  }
  int port = 0;

 private:
  int fd = -1;
};

// A program started without the network reaches no server, not even one on
// the loopback, nor opens a socket of any kind but a socket pair, while
// files work as before.
TEST(BackgroundPrograms, ProgramsStartedWithoutTheNetworkReachNothing) {
  ScratchFolder scratch("quorel-offline");
  WriteWhole(scratch.Path() + "/local.txt", "read from a local file");
  const std::string probe =
      "import socket, sys\n"
      "try:\n"
      "    socket.create_connection(('127.0.0.1', int(sys.argv[1])), timeout=5).close(); print('reached')\n"
      "except OSError:\n"
      "    print('unreachable')\n"
      "socket.socketpair(); print('socket pairs')\n"
      "try:\n"
      "    socket.socket(socket.AF_UNIX).close(); print('named sockets')\n"
      "except OSError:\n"
      "    print('no named sockets')\n"
      "print(open(sys.argv[2]).read())\n";
  for (const Network network : {Network::kReachable, Network::kUnreachable}) {
    const bool reachable = network == Network::kReachable;
    SCOPED_TRACE(reachable ? "reachable" : "unreachable");
    LoopbackListener server;
    HeldWakeups wakeups;
    const auto programs = NewBackgroundPrograms(wakeups, "", network);
    std::optional<ProgramEnd> ended;
    std::string messages;
    ASSERT_TRUE(programs
                    ->Start({"python3", "-c", probe, std::to_string(server.port), scratch.Path() + "/local.txt"},
                            scratch.Path(),
                            [&](const RunEnd& end) {
                              ended = end.program;
                              messages = end.messages.Bytes();
                            })
                    .Started());
    wakeups.RunUntil([&] { return ended.has_value(); });
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(ended->Succeeded());
    EXPECT_EQ(messages, std::string(reachable ? "reached\nsocket pairs\nnamed sockets"
                                              : "unreachable\nsocket pairs\nno named sockets") +
                            "\nread from a local file\n");
    EXPECT_EQ(server.Reached(), reachable ? 1 : 0);
  }
}

// In a mount namespace of the child's own, where /run is a folder of its
// own: a stand-in for the name service cache listens at its socket and
// counts who reached it, while a program started with and one started
// without the network look a name up. Returns 0 when only the first reached
// it, kNoNamespaces when the system allows no such namespace, another
// number for what went wrong.
constexpr int kNoNamespaces = 77;
int LookUpsBesideAResolverSocket(const std::string& folder) {
  const std::string uidMap = std::to_string(getuid()) + " " + std::to_string(getuid()) + " 1";
  const std::string gidMap = std::to_string(getgid()) + " " + std::to_string(getgid()) + " 1";
  // A network of its own too, so that no look-up leaves the test.
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0) {
    return kNoNamespaces;
  }
  WriteWhole("/proc/self/setgroups", "deny");
  WriteWhole("/proc/self/uid_map", uidMap);
  WriteWhole("/proc/self/gid_map", gidMap);
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("none", "/run", "tmpfs", 0, "mode=0755") != 0 || mkdir("/run/nscd", 0755) != 0) {
    return kNoNamespaces;
  }
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "/run/nscd/socket");
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 8) != 0) {
    return 1;
  }
  const std::string lookUp =
      "import socket\n"
      "try:\n"
      "    socket.getaddrinfo('opened-by-victim.example', 80)\n"
      "except OSError:\n"
      "    pass\n";
  int result = 0;
  for (const Network network : {Network::kUnreachable, Network::kReachable}) {
    HeldWakeups wakeups;
    int reached = 0;
    // Each request answered by closing, so that the look-up goes on at once.
    const auto watch = wakeups.WhenReady(listener, [listener, &reached] {
      for (int accepted = accept(listener, nullptr, nullptr); accepted >= 0;
           accepted = accept(listener, nullptr, nullptr)) {
        close(accepted);
        ++reached;
      }
    });
    const auto programs = NewBackgroundPrograms(wakeups, "", network);
    std::optional<ProgramEnd> ended;
    if (!programs->Start({"python3", "-c", lookUp}, folder, [&](const RunEnd& end) { ended = end.program; })
             .Started()) {
      return 2;
    }
    while (!ended) {
      wakeups.RunUntilReady();
    }
    if (!ended->Succeeded()) {
      return 3;
    }
    if (network == Network::kUnreachable && reached != 0) {
      result = 4;  // the name went out
    }
    if (network == Network::kReachable && reached == 0) {
      result = result == 0 ? 5 : result;  // no look-up to see: the test proves nothing
    }
  }
  return result;
}

// A preview's converter looks no name up, not even through a resolver's
// socket on the machine (the name service cache's, systemd-resolved's,
// avahi's), which would pass it on from outside the empty network.
TEST(BackgroundPrograms, ProgramsStartedWithoutTheNetworkLookNoNameUp) {
  ScratchFolder scratch("quorel-resolver");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    _exit(LookUpsBesideAResolverSocket(scratch.Path()));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == kNoNamespaces) {
    GTEST_SKIP() << "no user and mount namespaces here";
  }
  EXPECT_NE(WEXITSTATUS(status), 4) << "the name reached the resolver's socket";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
