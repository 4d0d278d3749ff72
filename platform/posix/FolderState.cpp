/*
 * Answers yes-or-no questions about a path with one stat or statvfs call each; when that call
 * fails, the answer is false.
 */
#include "platform/FolderState.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include "platform/posix/SystemCalls.h"

bool IsSomethingElseThanAFile(const std::string& path) {
  struct stat status {};
  return CurrentSystemCalls().Stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat status {};
  return CurrentSystemCalls().Stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool FileSystemFull(const std::string& path, unsigned long long room) {
  struct statvfs space {};
  if (CurrentSystemCalls().StatFileSystem(path.c_str(), &space) != 0) {
    return false;
  }
  // f_bavail counts blocks of f_frsize bytes: 10 blocks of 4096 give 40960, too little for a room
  // of 40961 but enough for 40960.
  return static_cast<unsigned long long>(space.f_bavail) * space.f_frsize < room;
}
