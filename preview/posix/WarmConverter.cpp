#include "preview/posix/WarmConverter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/posix/ArgumentVector.h"
#include "platform/posix/Retry.h"
#include "preview/posix/ScriptInterpreter.h"

namespace {

// The messages are quorel-warm/protocol.py's, whose version and lengths
// the build reads from there.
constexpr int kProtocolVersion = QUOREL_WARM_VERSION;
constexpr auto kLongestRequest = static_cast<std::size_t>(QUOREL_WARM_LONGEST_REQUEST);
constexpr auto kLongestReply = static_cast<std::size_t>(QUOREL_WARM_LONGEST_REPLY);

std::vector<std::string> Fields(const std::string& packet) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type end = packet.find('\0', start);
    fields.push_back(packet.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) {
      return fields;
    }
    start = end + 1;
  }
}

bool Number(const std::string& text, long long& value) {
  if (text.empty() || text.size() > 19) {
    return false;
  }
  value = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (at == 0 && text[at] == '-' && text.size() > 1) {
      continue;
    }
    if (text[at] < '0' || text[at] > '9') {
      return false;
    }
    value = value * 10 + (text[at] - '0');
  }
  if (text[0] == '-') {
    value = -value;
  }
  return true;
}

}  // namespace

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino && one.st_size == other.st_size &&
         one.st_mtim.tv_sec == other.st_mtim.tv_sec && one.st_mtim.tv_nsec == other.st_mtim.tv_nsec;
}

std::unique_ptr<WarmConverter> WarmConverter::Start(SystemCalls& sys, const std::string& helper,
                                                    const std::string& program, SpawnSetup setup) {
  struct stat identity {};
  struct stat helperStatus {};
  if (sys.Stat(program.c_str(), &identity) != 0 || sys.Stat(helper.c_str(), &helperStatus) != 0) {
    return nullptr;
  }
  std::optional<std::vector<std::string>> command = PythonInterpreterOf(sys, program);
  if (!command) {
    return nullptr;
  }
  command->push_back(helper);
  command->push_back(program);
  int sockets[2] = {-1, -1};
  if (sys.PacketSocketPair(sockets) != 0) {
    return nullptr;
  }
  // What the helper says for itself is of no use to the window: it only
  // ever means that the converter is started the usual way instead.
  const int quiet = sys.Open("/dev/null", O_WRONLY | O_CLOEXEC, 0);
  if (quiet < 0) {
    sys.Close(sockets[0]);
    sys.Close(sockets[1]);
    return nullptr;
  }
  ArgumentVector argv(*command);
  setup.inputFd = sockets[1];
  setup.outputFd = quiet;
  pid_t started = 0;
  const int error = sys.Spawn((*command)[0].c_str(), argv.Get(), setup, started);
  sys.Close(quiet);
  sys.Close(sockets[1]);
  if (error != 0) {
    sys.Close(sockets[0]);
    return nullptr;
  }
  sys.SetNonBlocking(sockets[0]);
  return std::unique_ptr<WarmConverter>(new WarmConverter(program, identity, started, sockets[0]));
}

WarmConverter::~WarmConverter() {
  SystemCalls& sys = CurrentSystemCalls();
  sys.Close(socket);
  // Closing alone would end it only once it next reads, after loading the
  // program maybe: SIGKILL ends it now, and a child it runs with it (but
  // not what that child started: its group's).
  sys.Kill(-pid, SIGKILL);
  EndRun();
  int status = 0;
  RetryOnInterrupt([&] { return sys.WaitPid(pid, &status, 0); });
}

int WarmConverter::ProtocolVersion() { return kProtocolVersion; }

void WarmConverter::EndRun() {
  // The group outlives the run's child while anything it started runs, and
  // no process gets its id meanwhile: this ends only what that run started.
  if (runGroup > 1) {
    CurrentSystemCalls().Kill(-runGroup, SIGKILL);
  }
  runGroup = 0;
  runRequest = 0;
}

bool WarmConverter::Serves(const std::string& path) const {
  struct stat now {};
  return path == program && CurrentSystemCalls().Stat(path.c_str(), &now) == 0 && SameFile(now, identity);
}

int WarmConverter::Run(std::uint64_t request, const std::string& folder, const std::vector<std::string>& arguments,
                       int outputFd) {
  std::string packet = "run";
  packet += '\0';
  packet += std::to_string(request);
  packet += '\0';
  packet += folder;
  packet += '\0';
  packet += program;
  for (std::size_t at = 1; at < arguments.size(); ++at) {
    packet += '\0';
    packet += arguments[at];
  }
  if (packet.size() > kLongestRequest) {
    return EMSGSIZE;
  }
  SystemCalls& sys = CurrentSystemCalls();
  const ssize_t sent = RetryOnInterrupt([&] { return sys.SendPacket(socket, packet.data(), packet.size(), outputFd); });
  return sent == static_cast<ssize_t>(packet.size()) ? 0 : (errno != 0 ? errno : EPIPE);
}

void WarmConverter::Cancel(std::uint64_t request) {
  std::string packet = "cancel";
  packet += '\0';
  packet += std::to_string(request);
  SystemCalls& sys = CurrentSystemCalls();
  RetryOnInterrupt([&] { return sys.SendPacket(socket, packet.data(), packet.size(), -1); });
}

WarmConverter::Reply WarmConverter::Next(int timeoutMs) {
  Reply reply = Read(timeoutMs);
  if (reply.kind == Reply::Kind::kStarted) {
    runRequest = reply.request;
    runGroup = static_cast<pid_t>(reply.value);
  } else if (reply.kind == Reply::Kind::kEnded && reply.request == runRequest) {
    runRequest = 0;
    runGroup = 0;
  } else if (reply.kind == Reply::Kind::kGone) {
    // The helper died mid-run maybe (its child with it, but not what the
    // child started), or cannot be understood: before the run is started
    // anew, which notes another process as running, what it started ends.
    EndRun();
  }
  return reply;
}

WarmConverter::Reply WarmConverter::Read(int timeoutMs) {
  SystemCalls& sys = CurrentSystemCalls();
  Reply reply;
  pollfd wanted{socket, POLLIN, 0};
  if (timeoutMs > 0 && RetryOnInterrupt([&] { return sys.Poll(&wanted, 1, timeoutMs); }) == 0) {
    return reply;
  }
  std::string packet(kLongestReply, '\0');
  const ssize_t got = RetryOnInterrupt([&] { return sys.Read(socket, packet.data(), packet.size()); });
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    return reply;
  }
  if (got <= 0) {
    reply.kind = Reply::Kind::kGone;
    return reply;
  }
  packet.resize(static_cast<std::size_t>(got));
  const std::vector<std::string> fields = Fields(packet);
  long long request = 0;
  if (fields[0] == "ready") {
    // Another version's helper (an installation half upgraded) is not
    // understood: the program runs the usual way.
    long long version = 0;
    const bool same = fields.size() == 2 && Number(fields[1], version) && version == kProtocolVersion;
    reply.kind = same ? Reply::Kind::kReady : Reply::Kind::kGone;
    return reply;
  }
  if (fields.size() < 2 || !Number(fields[1], request) || request <= 0) {
    reply.kind = Reply::Kind::kGone;  // not the helper this was built with
    return reply;
  }
  reply.request = static_cast<std::uint64_t>(request);
  const std::string& kind = fields[0];
  if (fields.size() == 3 && (kind == "started" || kind == "ended") && Number(fields[2], reply.value)) {
    reply.kind = kind == "started" ? Reply::Kind::kStarted : Reply::Kind::kEnded;
  } else if (fields.size() == 2 && kind == "cold") {
    reply.kind = Reply::Kind::kCold;
  } else if (fields.size() == 2 && kind == "cancelled") {
    reply.kind = Reply::Kind::kCancelled;
  } else {
    reply.kind = Reply::Kind::kGone;
  }
  if (reply.kind == Reply::Kind::kStarted && reply.value <= 1) {
    reply.kind = Reply::Kind::kGone;  // never a group to end
  }
  return reply;
}
