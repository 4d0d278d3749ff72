/*
 * Runs one converter at a time as a child process and reports its end through GLib's main loop.
 * Starting a child first stops the previous one, then spawns the new one with its output in a log
 * file and registers a watch on it. The child's end arrives either through that watch, which calls
 * the stored callback, or through Stop, which kills and reaps it silently. A nonzero pid means a
 * child is running and its watch is still registered.
 */
#include "ui/EventLoopChildren.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include <glib.h>

#include "platform/posix/ArgumentVector.h"

extern char** environ;

namespace {

// Follows the shell's convention for a death by signal: exit(3) gives 3, while SIGKILL, signal 9,
// gives 137.
int ExitStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) {
    return WEXITSTATUS(waitStatus);
  }
  if (WIFSIGNALED(waitStatus)) {
    return 128 + WTERMSIG(waitStatus);
  }
  return 1;
}

// posix_spawn's attribute and file action objects, destroyed on every path.
struct SpawnSetup {
  posix_spawnattr_t attributes{};
  posix_spawn_file_actions_t actions{};
  SpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

class GLibChildren final : public PreviewChildren {
 public:
  ~GLibChildren() override { Stop(); }

  bool Start(const std::vector<std::string>& arguments, const std::string& logPath,
             std::function<void(int exitStatus)> whenEnded, std::string& error) override {
    Stop();
    ArgumentVector argv(arguments);

    SpawnSetup spawn;
    posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&spawn.actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order added, so standard error joins the log only after descriptor 1
    // has been opened on it.
    posix_spawn_file_actions_adddup2(&spawn.actions, 1, 2);
    // Its own process group, default signal handling and nothing blocked:
    // the window's own signal watches must not carry over to the converter.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) {
      sigaddset(&defaults, signal);
    }
    // Zero makes the child's own pid its group id, which is what lets Stop address the whole group
    // as -pid.
    posix_spawnattr_setpgroup(&spawn.attributes, 0);
    posix_spawnattr_setsigmask(&spawn.attributes, &none);
    posix_spawnattr_setsigdefault(&spawn.attributes, &defaults);
    // The values set above take effect only through these flags.
    posix_spawnattr_setflags(&spawn.attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t started = 0;
    // The error comes back as the return value, not in errno. The argument list must hold at least
    // the program, which is looked up in PATH.
    const int failure =
        posix_spawnp(&started, arguments[0].c_str(), &spawn.actions, &spawn.attributes, argv.Get(), environ);
    if (failure != 0) {
      error = std::strerror(failure);
      return false;
    }
    pid = started;
    ended = std::move(whenEnded);
    watch = g_child_watch_add(pid, &GLibChildren::ChildEnded, this);
    return true;
  }

  void Stop() override {
    // Besides having nothing to stop, a pid of 0 would make the kill below hit the window's own
    // process group.
    if (pid <= 0) {
      return;
    }
    // The watch goes first: GLib must not wait for a child we reap here.
    g_source_remove(watch);
    watch = 0;
    kill(-pid, SIGKILL);
    int status = 0;
    // A signal can interrupt the wait, and giving up then would leave a zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = 0;
    ended = nullptr;
  }

 private:
  static void ChildEnded(GPid child, gint waitStatus, gpointer data) {
    auto* self = static_cast<GLibChildren*>(data);
    g_spawn_close_pid(child);
    // GLib has already reaped the child and drops this watch itself, so both are cleared before
    // the report; a Start made from it then finds nothing to stop.
    self->pid = 0;
    self->watch = 0;
    // Moved to a local because the report may call Start, which replaces the member while this
    // function is still running.
    const std::function<void(int)> report = std::move(self->ended);
    self->ended = nullptr;
    if (report) {
      report(ExitStatus(waitStatus));  // may start the next child
    }
  }

  pid_t pid = 0;
  guint watch = 0;
  std::function<void(int)> ended;
};

}  // namespace

std::unique_ptr<PreviewChildren> NewEventLoopChildren() { return std::make_unique<GLibChildren>(); }
