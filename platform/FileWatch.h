#pragma once

#include <cstdint>
#include <memory>
#include <string>

// What happened in a watched folder since it was last asked.
struct FolderChanges {
  bool touched = false;     // the watched name (or a folder or link on the way to it) was written, made, replaced,
                            // renamed or removed
  bool folderGone = false;  // nothing on the way to the name can be watched any more: nothing more will be seen
};

// Watches the folder of one file for anything done to that file's name:
// writes in place, a file renamed over it, its removal and its return. The
// folder is watched rather than the file, so that an editor that saves by
// writing a new file and renaming it over the old one is seen too. The
// folders on the way to it are watched as well, so that the folder's
// removal and return, or a folder above renamed away and back, are
// followed; and when the name is a link (or lies in a linked folder), the
// file it leads to is watched the same way. Nothing polls: the handle
// becomes ready to read when something happened.
class FileWatch {
 public:
  virtual ~FileWatch() = default;
  // Ready to read (for EventLoopWakeups, or a wait of one's own) when there
  // may be changes to take.
  virtual std::intptr_t Handle() const = 0;
  // What happened since the last call; does not wait.
  virtual FolderChanges TakeChanges() = 0;
  // Waits until there may be changes to take (true) or `timeoutMs` has
  // passed (false); -1 waits without a time limit, and without waking.
  virtual bool Wait(int timeoutMs) = 0;
};

// Watches `filePath`'s folder for its name; null with `error` (an errno
// value) set when the folder cannot be watched.
std::unique_ptr<FileWatch> WatchFile(const std::string& filePath, int& error);

// What the system watches folders with: an errno value from WatchFile
// means what that call's failures mean.
enum class FolderWatcher {
  kInotify,           // EMFILE: also its instance limit; ENOSPC: its watch limit
  kDirectoryChanges,  // ReadDirectoryChangesW; ENOSYS: the drive reports no changes;
                      // ENOMEM: the system's resources or quota for it are used up
};
// This platform's.
extern const FolderWatcher kFolderWatcher;
