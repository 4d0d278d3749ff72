#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/SystemCalls.h"

namespace {

std::string Reason(int error) { return std::strerror(error); }

struct PathParts {
  std::string folder;  // "" for a bare name, otherwise ends in '/'
  std::string name;
};

PathParts Split(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) {
    return {std::string(), path};
  }
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string FolderOf(const std::string& path) {
  const std::string folder = Split(path).folder;
  if (folder.empty()) {
    return ".";
  }
  return folder.size() == 1 ? folder : folder.substr(0, folder.size() - 1);
}

// Hidden, beside the target, and naming the process that made it, so that a
// later save can tell a leftover of a killed run from a save in progress.
std::string TemporaryPrefixFor(const std::string& name) { return "." + name + ".tmp-"; }

std::string TemporaryNameFor(const std::string& path, int attempt) {
  const PathParts parts = Split(path);
  return parts.folder + TemporaryPrefixFor(parts.name) + std::to_string(getpid()) + "-" + std::to_string(attempt);
}

int OpenNewTemporary(SystemCalls& sys, const std::string& path, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = TemporaryNameFor(path, attempt);
    int fd = -1;
    do {
      fd = sys.Open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  errno = EEXIST;
  return -1;
}

bool WriteAll(SystemCalls& sys, int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = sys.Write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    if (written == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

int FsyncRetrying(SystemCalls& sys, int fd) {
  int result = 0;
  do {
    result = sys.Fsync(fd);
  } while (result < 0 && errno == EINTR);
  return result;
}

// The replacement keeps the permissions of the file it replaces, so that a
// settings file the user made private stays private.
void KeepPermissions(int fd, const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    static_cast<void>(fchmod(fd, status.st_mode & 07777));
  }
}

// The rename is durable only once the folder entry itself is on disk.
void FlushFolder(SystemCalls& sys, const std::string& folder) {
  const int fd = sys.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd >= 0) {
    FsyncRetrying(sys, fd);
    sys.Close(fd);
  }
}

// A run killed while saving leaves its temporary file behind. Those of
// processes that no longer exist are removed; a save running in another
// process at this moment keeps its own.
void RemoveLeftoverTemporaries(SystemCalls& sys, const std::string& path) {
  const PathParts parts = Split(path);
  const std::string prefix = TemporaryPrefixFor(parts.name);
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(FolderOf(path).c_str()), closedir);
  if (!folder) {
    return;
  }
  while (const dirent* entry = readdir(folder.get())) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) {
      continue;
    }
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    if (end == name.c_str() + prefix.size() || *end != '-' || pid <= 0 || pid == getpid()) {
      continue;
    }
    if (kill(static_cast<pid_t>(pid), 0) < 0 && errno == ESRCH) {
      sys.Unlink((parts.folder + name).c_str());
    }
  }
}

FileResult CopyBytes(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) {
    return {Reason(errno)};
  }
  std::ostringstream contents;
  contents << in.rdbuf();
  if (in.bad()) {
    return {Reason(EIO)};
  }
  return WriteFileAtomically(to, contents.str());
}

}  // namespace

FileResult WriteFileAtomically(const std::string& path, const std::string& bytes) {
  SystemCalls& sys = CurrentSystemCalls();
  std::string temporary;
  const int fd = OpenNewTemporary(sys, path, temporary);
  if (fd < 0) {
    return {Reason(errno)};
  }
  KeepPermissions(fd, path);
  if (!WriteAll(sys, fd, bytes) || FsyncRetrying(sys, fd) < 0) {
    const int error = errno;
    sys.Close(fd);
    sys.Unlink(temporary.c_str());
    return {Reason(error)};
  }
  // Linux closes the descriptor even when close reports EINTR.
  if (sys.Close(fd) < 0 && errno != EINTR) {
    const int error = errno;
    sys.Unlink(temporary.c_str());
    return {Reason(error)};
  }
  if (sys.Rename(temporary.c_str(), path.c_str()) < 0) {
    const int error = errno;
    sys.Unlink(temporary.c_str());
    return {Reason(error)};
  }
  FlushFolder(sys, FolderOf(path));
  RemoveLeftoverTemporaries(sys, path);
  return {};
}

FileResult KeepCopy(const std::string& path, const std::string& keptPath) {
  SystemCalls& sys = CurrentSystemCalls();
  // A hard link keeps the file without reading it, so an unreadable file is kept too.
  const std::string linkName = TemporaryNameFor(keptPath, 0);
  sys.Unlink(linkName.c_str());
  if (sys.Link(path.c_str(), linkName.c_str()) == 0) {
    if (sys.Rename(linkName.c_str(), keptPath.c_str()) == 0) {
      FlushFolder(sys, FolderOf(keptPath));
      RemoveLeftoverTemporaries(sys, keptPath);
      return {};
    }
    const int error = errno;
    sys.Unlink(linkName.c_str());
    return {Reason(error)};
  }
  return CopyBytes(path, keptPath);
}
