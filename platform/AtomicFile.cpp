#include "platform/AtomicFile.h"

#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/AtomicFilePrimitives.h"
#include "platform/FolderNames.h"
#include "platform/Paths.h"
#include "platform/ProcessLiveness.h"
#include "platform/ReplacementNames.h"

namespace {

// `path` without its last name: "" for a bare name, otherwise ending in a
// separator.
std::string FolderPart(const std::string& path) { return path.substr(0, path.size() - FileNameOf(path).size()); }

OwnedNewFile CreateNewTemporary(const std::string& path, std::string& temporary, int& error) {
  const std::string folder = FolderPart(path);
  const std::string name = FileNameOf(path);
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = TemporaryNameFor(folder, name, OwnProcessId(), attempt);
    OwnedNewFile file = CreateNewFile(temporary, error);
    if (file || error != EEXIST) {
      return file;
    }
  }
  error = EEXIST;
  return nullptr;
}

// A run killed while saving leaves its temporary file behind. Those of
// processes that no longer run are removed; a save running in another
// process at this moment keeps its own.
void RemoveLeftoverTemporaries(const std::string& path) {
  const std::string folder = FolderPart(path);
  const std::string prefix = TemporaryPrefixFor(FileNameOf(path));
  std::vector<std::string> names;
  if (!ListFolderNames(folder.empty() ? "." : folder, names)) {
    return;
  }
  for (const std::string& name : names) {
    if (LeftBehindBy(ProcessOfTemporary(name, prefix))) {
      RemoveFile(folder + name);
    }
  }
}

// The file that `path` leads to through links (`path` itself when it is no
// link), so that a settings file kept elsewhere and linked in is replaced
// where it is, and the link stays. A link to nothing leads to the file it
// names, which the write then makes.
FileResult FollowLinks(const std::string& path, std::string& target) {
  constexpr int kMostLinks = 40;  // as Linux allows in one path
  target = path;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    std::string next;
    const int error = FollowLinkOnce(target, next);
    if (error != 0) {
      return {error == EINVAL || error == ENOENT ? 0 : error};
    }
    // A link written as a whole path stands alone; any other is read from
    // the link's own folder.
    target = std::filesystem::u8path(next).has_root_directory() ? std::move(next) : FolderPart(target).append(next);
  }
  return {ELOOP};
}

// The bytes reach the disk before the file is put in place, so that after a
// crash the file is the old one or the new one, whole.
FileResult WriteInPlaceOf(const std::string& path, const std::string& bytes) {
  std::string temporary;
  int error = 0;
  OwnedNewFile file = CreateNewTemporary(path, temporary, error);
  if (!file) {
    return {error};
  }
  TakePermissions(*file, path);
  error = WriteAndFlush(*file, bytes);
  if (error == 0) {
    error = CloseNewFile(std::move(file));
  }
  if (error == 0) {
    error = PutInPlace(temporary, path);
  }
  if (error != 0) {
    file.reset();
    RemoveFile(temporary);
    return {error};
  }
  FlushFolderOf(path);
  RemoveLeftoverTemporaries(path);
  return {};
}

}  // namespace

FileResult WriteFileAtomically(const std::string& linkedPath, const std::string& bytes) {
  std::string path;
  const FileResult followed = FollowLinks(linkedPath, path);
  return followed.Ok() ? WriteInPlaceOf(path, bytes) : followed;
}

FileResult KeepCopy(const std::string& linkedPath, const std::string& keptBase, std::string& keptPath) {
  // The copy is of the file itself: a copy of a link would show the new
  // contents once the file it leads to is replaced.
  std::string path;
  const FileResult followed = FollowLinks(linkedPath, path);
  if (!followed.Ok()) {
    keptPath = keptBase;
    return followed;
  }
  for (int number = 0; number < kKeptCopyNames; ++number) {
    keptPath = KeptCopyName(keptBase, number);
    const int error = KeepUnderNewName(path, keptPath);
    if (error == 0) {
      FlushFolderOf(keptPath);
      RemoveLeftoverTemporaries(keptBase);
      return {};
    }
    if (error != EEXIST) {
      return {error};
    }
  }
  return {EEXIST};
}
