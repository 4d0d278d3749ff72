#include "platform/posix/ProgramRecord.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks
// since boot; "" when there is no such process.
std::string StartTime(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) {
    return {};
  }
  // The command name (field 2) may hold spaces and parentheses: count from its end.
  const std::string::size_type close = line.rfind(')');
  if (close == std::string::npos) {
    return {};
  }
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index == 22) {
      return field;
    }
  }
  return {};
}

}  // namespace

void RecordRunningProgram(const std::string& path, long pid) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return;  // only a later clean-up would miss it
  }
  const std::string note = std::to_string(pid) + " " + StartTime(static_cast<pid_t>(pid)) + "\n";
  static_cast<void>(::write(fd, note.data(), note.size()));
  ::close(fd);
}

void ForgetRunningProgram(const std::string& path) { static_cast<void>(::unlink(path.c_str())); }

void EndRecordedProgram(const std::string& path) {
  std::ifstream in(path);
  long pid = 0;
  std::string started;
  if (!(in >> pid >> started) || pid <= 1 || started.empty()) {
    return;
  }
  // The program itself may be gone (it ends with the process that started
  // it) while what it started in its group runs on. The group's id is the
  // program's process id, which the system gives no other process while the
  // group lasts: so either that process is still the program, or there is
  // none and the group, if any, is still the program's.
  const std::string now = StartTime(static_cast<pid_t>(pid));
  if (now.empty() || now == started) {
    static_cast<void>(::kill(static_cast<pid_t>(-pid), SIGKILL));
  }
}
