/*
 * Makes, checks and removes a user's own folders, and ends the programs noted in them.
 * EndProgramsNotedIn reads the notes from the folder, so it has to come before RemoveFolderTree.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/FolderNames.h"
#include "platform/Paths.h"
#include "platform/PrivateFolder.h"
#include "platform/PrivateFolderPrimitives.h"
#include "platform/posix/ProgramRecord.h"

namespace fs = std::filesystem;

std::string TemporaryFolder() {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  return error ? std::string("/tmp") : base.string();
}

// mkdir fails with EEXIST when anything has the name, even a dangling link, so 0 means that this
// call made the folder.
int MakePrivateFolder(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0 ? 0 : errno; }

// lstat does not follow a link at the end of the path, so a link to a folder gives false.
bool IsOwnRealFolder(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid();
}

void EndProgramsNotedIn(const std::string& folder) {
  std::vector<std::string> names;
  if (!ListFolderNames(folder, names)) {
    return;
  }
  for (const std::string& name : names) {
    // Searching backwards from position 0 can match only at the start of the name.
    if (name.rfind(kRunningNotePrefix, 0) == 0) {
      EndRecordedProgram(JoinPath(folder, name));
    }
  }
}

void RemoveFolderTree(const std::string& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}
