#pragma once

#include <memory>
#include <string>

// What each platform gives the atomic write and the kept copy
// (AtomicFile.cpp), whose steps are the same on every platform. Errors are
// errno values, 0 for success.

// A new file being written, as a platform holds it open; each platform
// defines it.
struct NewFileHandle;
struct NewFileClose {
  // Closes without asking how it went: for a file given up on.
  void operator()(NewFileHandle* handle) const;
};
using OwnedNewFile = std::unique_ptr<NewFileHandle, NewFileClose>;

// Makes the file `path` for writing, only if nothing has that name
// (EEXIST), never following a link in its place. Hidden where the platform
// hides files by an attribute rather than by a leading dot.
OwnedNewFile CreateNewFile(const std::string& path, int& error);

// Gives `file` the permissions of the plain file at `replaced`, if there is
// one, and never fewer than its owner's read and write.
void TakePermissions(NewFileHandle& file, const std::string& replaced);

// Writes all of `bytes` to `file` and waits until they are on the disk.
int WriteAndFlush(NewFileHandle& file, const std::string& bytes);

// Closes `file`, saying whether what it held was written back.
int CloseNewFile(OwnedNewFile file);

// Puts the finished file `temporary` in the place of `path`, in one step.
int PutInPlace(const std::string& temporary, const std::string& path);

// Makes the name just given in `path`'s folder last through a crash.
void FlushFolderOf(const std::string& path);

void RemoveFile(const std::string& path);

// Keeps the file `path` under the new name `keptPath` by the system's own
// means (a hard link, a system copy), never replacing a name that is taken
// (EEXIST).
int KeepUnderNewName(const std::string& path, const std::string& keptPath);

// One step from `path` towards the file it leads to: `target` is where the
// link at `path` leads, as it is written in it (relative to its folder) or
// as a whole path. EINVAL when `path` is no link, ENOENT when nothing is
// there.
int FollowLinkOnce(const std::string& path, std::string& target);
