#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/PlainFile.h"
#include "platform/ReplacementNames.h"
#include "platform/posix/Retry.h"
#include "platform/posix/SystemCalls.h"

namespace {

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

int OpenNew(SystemCalls& sys, const std::string& path) {
  return RetryOnInterrupt([&] { return sys.Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
}

int OpenNewTemporary(SystemCalls& sys, const std::string& path, std::string& temporary) {
  const PathParts parts = Split(path);
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = TemporaryNameFor(parts.folder, parts.name, static_cast<unsigned long>(getpid()), attempt);
    const int fd = OpenNew(sys, temporary);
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
    const ssize_t written = RetryOnInterrupt([&] { return sys.Write(fd, bytes.data() + done, bytes.size() - done); });
    if (written < 0) {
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

// The replacement keeps the permissions of the file it replaces, so that a
// settings file the user made private stays private; but never fewer than
// the owner's read and write, or the next run could not use it.
void KeepPermissions(SystemCalls& sys, int fd, const std::string& path) {
  struct stat status {};
  if (sys.Stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    static_cast<void>(sys.Fchmod(fd, (status.st_mode & 07777) | S_IRUSR | S_IWUSR));
  }
}

// The rename is durable only once the folder entry itself is on disk.
void FlushFolder(SystemCalls& sys, const std::string& folder) {
  const int fd = RetryOnInterrupt([&] { return sys.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (fd >= 0) {
    RetryOnInterrupt([&] { return sys.Fsync(fd); });
    sys.Close(fd);
  }
}

// A run killed while saving leaves its temporary file behind. Those of
// processes that no longer exist are removed; a save running in another
// process at this moment keeps its own.
void RemoveLeftoverTemporaries(SystemCalls& sys, const std::string& path) {
  const PathParts parts = Split(path);
  const std::string prefix = TemporaryPrefixFor(parts.name);
  std::vector<std::string> names;
  if (!sys.ListFolder(FolderOf(path).c_str(), names)) {
    return;
  }
  for (const std::string& name : names) {
    const unsigned long pid = ProcessOfTemporary(name, prefix);
    if (pid == 0 || pid == static_cast<unsigned long>(getpid())) {
      continue;
    }
    if (sys.Kill(static_cast<pid_t>(pid), 0) < 0 && errno == ESRCH) {
      sys.Unlink((parts.folder + name).c_str());
    }
  }
}

// The file that `path` leads to through symbolic links (`path` itself when
// it is no link), so that a settings file kept elsewhere and linked in is
// replaced where it is, and the link stays. A link to nothing leads to the
// file it names, which the write then makes.
FileResult FollowLinks(SystemCalls& sys, const std::string& path, std::string& target) {
  constexpr int kMostLinks = 40;  // as the kernel allows in one path
  target = path;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    std::string next;
    if (sys.ReadLink(target.c_str(), next) < 0) {
      return {errno == EINVAL || errno == ENOENT ? 0 : errno};
    }
    if (!next.empty() && next.front() == '/') {
      target = std::move(next);
    } else {
      target = Split(target).folder.append(next);  // relative to the link's folder
    }
  }
  return {ELOOP};
}

// A copy for file systems without hard links; written to a name nobody has,
// so that no earlier copy is replaced.
FileResult CopyToNewFile(const std::string& from, const std::string& to) {
  SystemCalls& sys = CurrentSystemCalls();
  std::string contents;
  const PlainFileRead read = ReadPlainFile(from, UINT64_MAX, contents);
  if (read.state != PlainFileRead::State::Read) {
    return {read.error != 0 ? read.error : EIO};
  }
  const int fd = OpenNew(sys, to);
  if (fd < 0) {
    return {errno};
  }
  if (!WriteAll(sys, fd, contents) || RetryOnInterrupt([&] { return sys.Fsync(fd); }) < 0) {
    const int error = errno;
    sys.Close(fd);
    sys.Unlink(to.c_str());
    return {error};
  }
  sys.Close(fd);
  return {};
}

}  // namespace

FileResult WriteFileAtomically(const std::string& linkedPath, const std::string& bytes) {
  SystemCalls& sys = CurrentSystemCalls();
  std::string path;
  const FileResult followed = FollowLinks(sys, linkedPath, path);
  if (!followed.Ok()) {
    return followed;
  }
  std::string temporary;
  const int fd = OpenNewTemporary(sys, path, temporary);
  if (fd < 0) {
    return {errno};
  }
  KeepPermissions(sys, fd, path);
  if (!WriteAll(sys, fd, bytes) || RetryOnInterrupt([&] { return sys.Fsync(fd); }) < 0) {
    const int error = errno;
    sys.Close(fd);
    sys.Unlink(temporary.c_str());
    return {error};
  }
  // Linux closes the descriptor even when close reports EINTR.
  if (sys.Close(fd) < 0 && errno != EINTR) {
    const int error = errno;
    sys.Unlink(temporary.c_str());
    return {error};
  }
  if (sys.Rename(temporary.c_str(), path.c_str()) < 0) {
    const int error = errno;
    sys.Unlink(temporary.c_str());
    return {error};
  }
  FlushFolder(sys, FolderOf(path));
  RemoveLeftoverTemporaries(sys, path);
  return {};
}

FileResult KeepCopy(const std::string& linkedPath, const std::string& keptBase, std::string& keptPath) {
  SystemCalls& sys = CurrentSystemCalls();
  // The copy is of the file itself: a copy of a link would show the new
  // contents once the file it leads to is replaced.
  std::string path;
  const FileResult followed = FollowLinks(sys, linkedPath, path);
  if (!followed.Ok()) {
    keptPath = keptBase;
    return followed;
  }
  for (int number = 0; number < kKeptCopyNames; ++number) {
    keptPath = KeptCopyName(keptBase, number);
    // A hard link keeps the file without reading it, so an unreadable file
    // is kept too; it never replaces a name that is taken.
    if (sys.Link(path.c_str(), keptPath.c_str()) == 0) {
      FlushFolder(sys, FolderOf(keptPath));
      RemoveLeftoverTemporaries(sys, keptBase);
      return {};
    }
    if (errno == EEXIST) {
      continue;
    }
    const FileResult copied = CopyToNewFile(path, keptPath);
    if (copied.error != EEXIST) {
      if (copied.Ok()) {
        FlushFolder(sys, FolderOf(keptPath));
      }
      return copied;
    }
  }
  return {EEXIST};
}
