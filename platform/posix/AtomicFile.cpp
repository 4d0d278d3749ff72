#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/AtomicFilePrimitives.h"
#include "platform/FolderNames.h"
#include "platform/PlainFile.h"
#include "platform/posix/Retry.h"
#include "platform/posix/SystemCalls.h"

struct NewFileHandle {
  int fd;
};

void NewFileClose::operator()(NewFileHandle* handle) const {
  const std::unique_ptr<NewFileHandle> owned(handle);
  CurrentSystemCalls().Close(owned->fd);
}

OwnedNewFile CreateNewFile(const std::string& path, int& error) {
  SystemCalls& sys = CurrentSystemCalls();
  // O_EXCL also refuses a link in the name's place.
  const int fd =
      RetryOnInterrupt([&] { return sys.Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  return OwnedNewFile(std::make_unique<NewFileHandle>(NewFileHandle{fd}).release());
}

// So that a settings file the user made private stays private; but never
// fewer than the owner's read and write, or the next run could not use it.
void TakePermissions(NewFileHandle& file, const std::string& replaced) {
  SystemCalls& sys = CurrentSystemCalls();
  struct stat status {};
  if (sys.Stat(replaced.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    static_cast<void>(sys.Fchmod(file.fd, (status.st_mode & 07777) | S_IRUSR | S_IWUSR));
  }
}

int WriteAndFlush(NewFileHandle& file, const std::string& bytes) {
  SystemCalls& sys = CurrentSystemCalls();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written =
        RetryOnInterrupt([&] { return sys.Write(file.fd, bytes.data() + done, bytes.size() - done); });
    if (written < 0) {
      return errno;
    }
    if (written == 0) {
      return EIO;
    }
    done += static_cast<std::size_t>(written);
  }
  return RetryOnInterrupt([&] { return sys.Fsync(file.fd); }) < 0 ? errno : 0;
}

int CloseNewFile(OwnedNewFile file) {
  const std::unique_ptr<NewFileHandle> owned(file.release());
  // Linux closes the descriptor even when close reports EINTR.
  return CurrentSystemCalls().Close(owned->fd) < 0 && errno != EINTR ? errno : 0;
}

int PutInPlace(const std::string& temporary, const std::string& path) {
  return CurrentSystemCalls().Rename(temporary.c_str(), path.c_str()) < 0 ? errno : 0;
}

// The rename is durable only once the folder entry itself is on disk.
void FlushFolderOf(const std::string& path) {
  SystemCalls& sys = CurrentSystemCalls();
  const std::string::size_type slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = RetryOnInterrupt([&] { return sys.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (fd >= 0) {
    RetryOnInterrupt([&] { return sys.Fsync(fd); });
    sys.Close(fd);
  }
}

void RemoveFile(const std::string& path) { CurrentSystemCalls().Unlink(path.c_str()); }

namespace {

// A copy for file systems without hard links, made under a name nobody has.
int CopyToNewFile(const std::string& from, const std::string& to) {
  std::string contents;
  const PlainFileRead read = ReadPlainFile(from, UINT64_MAX, contents);
  if (read.state != PlainFileRead::State::Read) {
    return read.error != 0 ? read.error : EIO;
  }
  int error = 0;
  OwnedNewFile file = CreateNewFile(to, error);
  if (!file) {
    return error;
  }
  error = WriteAndFlush(*file, contents);
  if (error == 0) {
    error = CloseNewFile(std::move(file));
  }
  if (error != 0) {
    file.reset();
    RemoveFile(to);
  }
  return error;
}

}  // namespace

// A hard link keeps the file without reading it, so an unreadable file is
// kept too; it never replaces a name that is taken.
int KeepUnderNewName(const std::string& path, const std::string& keptPath) {
  if (CurrentSystemCalls().Link(path.c_str(), keptPath.c_str()) == 0) {
    return 0;
  }
  return errno == EEXIST ? EEXIST : CopyToNewFile(path, keptPath);
}

int FollowLinkOnce(const std::string& path, std::string& target) {
  return CurrentSystemCalls().ReadLink(path.c_str(), target) < 0 ? errno : 0;
}

bool ListFolderNames(const std::string& folder, std::vector<std::string>& names) {
  return CurrentSystemCalls().ListFolder(folder.c_str(), names);
}
