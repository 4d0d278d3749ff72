#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/FileWatch.h"
#include "platform/FolderWay.h"
#include "platform/posix/Retry.h"
#include "platform/posix/SystemCalls.h"

namespace {

// Everything that can change what the name stands for; reading it does not.
constexpr std::uint32_t kNameEvents =
    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;
// What can make a name stand for another file or folder.
constexpr std::uint32_t kPlaceEvents = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;
constexpr std::uint32_t kFolderEvents = IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::size_t kReadSize = std::size_t{16} * 1024;

// Where `path` leads through every link, or "" when it leads nowhere yet.
std::string Target(const std::string& path) {
  const std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
  return resolved ? std::string(resolved.get()) : std::string();
}

// Watches the folders on the way to the document's name and, when the
// document is a link (or lies in a linked folder), to the name it leads to;
// whatever changes the way is watched anew, so that a folder that is
// removed and made again, a folder above that moves, or a link pointed
// elsewhere is followed.
class InotifyFileWatch final : public FileWatch {
 public:
  InotifyFileWatch(int fd, std::string path) : fd(fd), path(std::move(path)) {}
  ~InotifyFileWatch() override { CurrentSystemCalls().Close(fd); }
  InotifyFileWatch(const InotifyFileWatch&) = delete;
  InotifyFileWatch& operator=(const InotifyFileWatch&) = delete;

  // The errno value of watching the document's own folder, 0 when it is watched.
  int Arm() {
    SystemCalls& sys = CurrentSystemCalls();
    // By folder (its device and inode): one watch each, however many ways
    // lead to it, with everything wanted of it.
    struct Wanted {
      std::string folder;
      std::uint32_t mask = 0;
      std::vector<Lookout> lookouts;
      bool ownFolder = false;
    };
    std::map<std::pair<dev_t, ino_t>, Wanted> wanted;
    int ownFolderError = 0;
    for (const FolderToWatch& place : FoldersToWatch(path, Target(path))) {
      struct stat status {};
      const int missing = sys.Stat(place.folder.c_str(), &status) != 0 ? errno : S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
      if (missing != 0) {
        if (place.ownFolder) {
          ownFolderError = missing;
        }
        continue;  // the folder before it tells when it is back
      }
      // A folder on the way is watched for its own removal or move; for the
      // next name only while that is missing or no folder: inotify cannot
      // tell folders' names from files'.
      std::uint32_t mask = kFolderEvents;
      if (place.HoldsDocument()) {
        mask |= kNameEvents;
      } else {
        for (const Lookout& lookout : place.lookouts) {
          struct stat next {};
          const std::string child = place.folder == "/" ? "/" + lookout.name : place.folder + "/" + lookout.name;
          if (::lstat(child.c_str(), &next) != 0 || !S_ISDIR(next.st_mode)) {
            mask |= kPlaceEvents;
          }
        }
      }
      Wanted& entry = wanted[{status.st_dev, status.st_ino}];
      entry.folder = place.folder;
      entry.mask |= mask;
      entry.ownFolder = entry.ownFolder || place.ownFolder;
      entry.lookouts.insert(entry.lookouts.end(), place.lookouts.begin(), place.lookouts.end());
    }
    std::map<int, std::vector<Lookout>> now;
    for (const auto& [key, entry] : wanted) {
      const int wd = sys.InotifyAddWatch(fd, entry.folder.c_str(), entry.mask | IN_ONLYDIR);
      if (wd < 0) {
        if (ownFolderError == 0 && entry.ownFolder) {
          ownFolderError = errno;
        }
        continue;  // gone meanwhile: the folder before it tells
      }
      auto& lookouts = now[wd];
      lookouts.insert(lookouts.end(), entry.lookouts.begin(), entry.lookouts.end());
    }
    for (const auto& [wd, lookouts] : watched) {
      if (now.count(wd) == 0) {
        sys.InotifyRemoveWatch(fd, wd);
      }
    }
    watched = std::move(now);
    return ownFolderError;
  }

  std::intptr_t Handle() const override { return fd; }

  bool Wait(int timeoutMs) override {
    pollfd ready{fd, POLLIN, 0};
    // Interrupted, it says "maybe": the caller takes nothing and waits again.
    return CurrentSystemCalls().Poll(&ready, 1, timeoutMs) != 0;
  }

  FolderChanges TakeChanges() override {
    FolderChanges changes;
    // Watching anew may end watches, whose last events are taken too.
    while (TakeEvents(changes)) {
      Arm();
      changes.folderGone = watched.empty();
    }
    return changes;
  }

 private:
  // Takes what is there to read; true when the way to a name changed.
  bool TakeEvents(FolderChanges& changes) {
    SystemCalls& sys = CurrentSystemCalls();
    bool wayChanged = false;
    // Aligned for the event records read into it.
    alignas(inotify_event) std::array<char, kReadSize> buffer{};
    for (;;) {
      const ssize_t got = RetryOnInterrupt([&] { return sys.Read(fd, buffer.data(), buffer.size()); });
      if (got <= 0) {
        return wayChanged;  // EAGAIN: all taken
      }
      std::size_t at = 0;
      while (at + sizeof(inotify_event) <= static_cast<std::size_t>(got)) {
        inotify_event event{};
        std::memcpy(&event, buffer.data() + at, sizeof event);
        const std::string eventName = event.len > 0 ? std::string(buffer.data() + at + sizeof event) : std::string();
        at += sizeof event + event.len;
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
          // Events lost to an overflow may have been any of ours.
          changes.touched = true;
          wayChanged = true;
          continue;
        }
        const auto found = watched.find(event.wd);
        if (found == watched.end()) {
          continue;  // a watch given up on already
        }
        if ((event.mask & (kFolderEvents | IN_IGNORED)) != 0) {
          changes.touched = true;
          wayChanged = true;
          continue;
        }
        for (const Lookout& lookout : found->second) {
          if (lookout.name == eventName) {
            changes.touched = true;
            wayChanged = wayChanged || (event.mask & kPlaceEvents) != 0;
          }
        }
      }
    }
  }

  int fd;
  std::string path;
  std::map<int, std::vector<Lookout>> watched;  // by watch descriptor
};

}  // namespace

const FolderWatcher kFolderWatcher = FolderWatcher::kInotify;

bool SameFileName(const std::string& one, const std::string& other) { return one == other; }

std::unique_ptr<FileWatch> WatchFile(const std::string& filePath, int& error) {
  SystemCalls& sys = CurrentSystemCalls();
  const int fd = sys.InotifyInit();
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  auto watch = std::make_unique<InotifyFileWatch>(fd, filePath);
  error = watch->Arm();
  if (error != 0) {
    return nullptr;
  }
  return watch;
}
