#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/FileWatch.h"
#include "platform/Paths.h"
#include "platform/posix/Retry.h"
#include "platform/posix/SystemCalls.h"

namespace {

// Everything that can change what the name stands for; reading it does not.
constexpr std::uint32_t kNameEvents =
    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;
constexpr std::uint32_t kFolderEvents = IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::size_t kReadSize = std::size_t{16} * 1024;

std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind(kPathSeparator);
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? std::string(1, kPathSeparator) : path.substr(0, slash);
}

class InotifyFileWatch final : public FileWatch {
 public:
  InotifyFileWatch(int fd, std::string name) : fd(fd), name(std::move(name)) {}
  ~InotifyFileWatch() override { CurrentSystemCalls().Close(fd); }
  InotifyFileWatch(const InotifyFileWatch&) = delete;
  InotifyFileWatch& operator=(const InotifyFileWatch&) = delete;

  std::intptr_t Handle() const override { return fd; }

  bool Wait(int timeoutMs) override {
    pollfd ready{fd, POLLIN, 0};
    // Interrupted, it says "maybe": the caller takes nothing and waits again.
    return CurrentSystemCalls().Poll(&ready, 1, timeoutMs) != 0;
  }

  FolderChanges TakeChanges() override {
    SystemCalls& sys = CurrentSystemCalls();
    FolderChanges changes;
    // Aligned for the event records read into it.
    alignas(inotify_event) std::array<char, kReadSize> buffer{};
    for (;;) {
      const ssize_t got = RetryOnInterrupt([&] { return sys.Read(fd, buffer.data(), buffer.size()); });
      if (got <= 0) {
        return changes;  // EAGAIN: all taken
      }
      std::size_t at = 0;
      while (at + sizeof(inotify_event) <= static_cast<std::size_t>(got)) {
        inotify_event event{};
        std::memcpy(&event, buffer.data() + at, sizeof event);
        const char* const eventName = buffer.data() + at + sizeof event;
        const bool named = event.len > 0 && name == eventName;
        // Events lost to an overflow may have been the name's.
        if (named || (event.mask & IN_Q_OVERFLOW) != 0) {
          changes.touched = true;
        } else if ((event.mask & (kFolderEvents | IN_IGNORED)) != 0) {
          changes.folderGone = true;
        }
        at += sizeof event + event.len;
      }
    }
  }

 private:
  int fd;
  std::string name;
};

}  // namespace

std::unique_ptr<FileWatch> WatchFile(const std::string& filePath, int& error) {
  SystemCalls& sys = CurrentSystemCalls();
  const int fd = sys.InotifyInit();
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  if (sys.InotifyAddWatch(fd, FolderOf(filePath).c_str(), kNameEvents | kFolderEvents | IN_ONLYDIR) < 0) {
    error = errno;
    sys.Close(fd);
    return nullptr;
  }
  return std::make_unique<InotifyFileWatch>(fd, FileNameOf(filePath));
}
