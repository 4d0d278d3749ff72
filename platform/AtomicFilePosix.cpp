#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/SystemCalls.h"

namespace {

std::string Reason(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string TemporaryNameFor(const std::string& path, int attempt) {
  const std::string::size_type slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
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

// The rename is durable only once the folder entry itself is on disk.
void FlushFolder(SystemCalls& sys, const std::string& folder) {
  const int fd = sys.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd >= 0) {
    FsyncRetrying(sys, fd);
    sys.Close(fd);
  }
}

FileResult CopyBytes(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) {
    return {Reason(errno)};
  }
  std::ostringstream contents;
  contents << in.rdbuf();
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
  if (!WriteAll(sys, fd, bytes) || FsyncRetrying(sys, fd) < 0) {
    const int error = errno;
    sys.Close(fd);
    sys.Unlink(temporary.c_str());
    return {Reason(error)};
  }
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
  return {};
}

FileResult KeepCopy(const std::string& path, const std::string& keptPath) {
  SystemCalls& sys = CurrentSystemCalls();
  // A hard link keeps the file without reading it, so an unreadable file is kept too.
  const std::string linkName = keptPath + ".tmp-" + std::to_string(getpid());
  sys.Unlink(linkName.c_str());
  if (sys.Link(path.c_str(), linkName.c_str()) == 0) {
    if (sys.Rename(linkName.c_str(), keptPath.c_str()) == 0) {
      return {};
    }
    const int error = errno;
    sys.Unlink(linkName.c_str());
    return {Reason(error)};
  }
  return CopyBytes(path, keptPath);
}
