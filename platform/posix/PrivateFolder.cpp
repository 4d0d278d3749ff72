#include "platform/PrivateFolder.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/posix/ProgramRecord.h"

namespace {

namespace fs = std::filesystem;

std::string TemporaryFolder() {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  return error ? std::string("/tmp") : base.string();
}

// The process id in "<prefix>-<pid>-XXXXXX", or 0 when the name is not one.
pid_t OwnerOf(const std::string& name, const std::string& prefix) {
  const std::string start = prefix + "-";
  if (name.compare(0, start.size(), start) != 0) {
    return 0;
  }
  const std::string::size_type dash = name.find('-', start.size());
  if (dash == std::string::npos || dash == start.size() || name.size() - dash - 1 != 6) {
    return 0;
  }
  pid_t pid = 0;
  for (std::string::size_type i = start.size(); i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9' || pid > 100000000) {
      return 0;
    }
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

bool Runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

PrivateFolder::PrivateFolder(const std::string& prefix) : parent(TemporaryFolder()) {
  std::string pattern = parent + "/" + prefix + "-" + std::to_string(::getpid()) + "-XXXXXX";
  // mkdtemp makes it with mode 0700.
  if (mkdtemp(pattern.data()) != nullptr) {
    path = pattern;
  } else {
    error = errno;
  }
}

PrivateFolder::~PrivateFolder() { Remove(); }

void PrivateFolder::Remove() {
  if (path.empty()) {
    return;
  }
  std::error_code ignored;  // what cannot be removed stays; nothing else to do about it
  fs::remove_all(path, ignored);
  path.clear();
}

void PrivateFolder::RemoveAbandoned(const std::string& prefix) {
  std::error_code error;
  for (fs::directory_iterator entry(TemporaryFolder(), error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const pid_t owner = OwnerOf(name, prefix);
    struct stat status {};
    // Only real folders of this user: never a link, never another's.
    if (owner <= 0 || owner == ::getpid() || Runs(owner) || ::lstat(entry->path().c_str(), &status) != 0 ||
        !S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
      continue;
    }
    std::error_code inner;
    for (fs::directory_iterator note(entry->path(), inner), last; !inner && note != last; note.increment(inner)) {
      if (note->path().filename().string().rfind(kRunningNotePrefix, 0) == 0) {
        EndRecordedProgram(note->path().string());
      }
    }
    std::error_code ignored;
    fs::remove_all(entry->path(), ignored);
  }
}
