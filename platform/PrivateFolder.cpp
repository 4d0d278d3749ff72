/*
 * Makes temporary folders whose names carry the maker's process id, and later tells from those
 * names which can go. The constructor tries random names until one is free and sets `path` only on
 * success; Remove, which the destructor also runs, deletes that tree. RemoveAbandoned works the
 * other way round: it reads the id back out of each name in the temporary folder.
 */
#include "platform/PrivateFolder.h"

#include <cerrno>
#include <iterator>
#include <random>
#include <vector>

#include "platform/FolderNames.h"
#include "platform/Paths.h"
#include "platform/PrivateFolderPrimitives.h"
#include "platform/ProcessLiveness.h"

namespace {

constexpr std::size_t kRandomLetters = 6;
constexpr int kNameAttempts = 100;

// "<prefix>-<pid>-": what every folder of this process starts with.
std::string NameStart(const std::string& prefix, unsigned long pid) {
  return prefix + "-" + std::to_string(pid) + "-";
}

}  // namespace

unsigned long OwnerOfPrivateFolder(const std::string& name, const std::string& prefix) {
  const std::string start = prefix + "-";
  if (name.compare(0, start.size(), start) != 0) {
    return 0;
  }
  const std::string::size_type dash = name.find('-', start.size());
  // The random letters hold no dash, so the first dash after the prefix ends the id. With prefix
  // "q", "q-42-abCD12" has it at 4, and 11 - 4 - 1 leaves the six letters.
  if (dash == std::string::npos || dash == start.size() || name.size() - dash - 1 != kRandomLetters) {
    return 0;
  }
  unsigned long pid = 0;
  for (std::string::size_type i = start.size(); i < dash; ++i) {
    // Checked before multiplying, so the id stays at or below 1000000009 and fits a 32-bit
    // unsigned long.
    if (name[i] < '0' || name[i] > '9' || pid > 100000000) {
      return 0;
    }
    pid = pid * 10 + static_cast<unsigned long>(name[i] - '0');
  }
  return pid;
}

PrivateFolder::PrivateFolder(const std::string& prefix) : parent(TemporaryFolder()) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  // Both bounds are inclusive and std::size counts the terminating NUL, so the last letter is at
  // size - 2.
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kLetters) - 2);
  const std::string base = JoinPath(parent, NameStart(prefix, OwnProcessId()));
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = base;
    for (std::size_t i = 0; i < kRandomLetters; ++i) {
      candidate += kLetters[pick(random)];
    }
    error = MakePrivateFolder(candidate);
    if (error == 0) {
      path = candidate;
      return;
    }
    // Only a taken name is worth another try; when all attempts meet one, `error` stays EEXIST and
    // `path` empty.
    if (error != EEXIST) {
      return;
    }
  }
}

PrivateFolder::~PrivateFolder() { Remove(); }

void PrivateFolder::Remove() {
  if (path.empty()) {
    return;
  }
  RemoveFolderTree(path);  // what cannot be removed stays; nothing else to do about it
  // Makes a second call, such as the destructor's after an explicit Remove, do nothing.
  path.clear();
}

// A folder is abandoned when the process its name gives has plainly ended:
// never one of a process that may still run, never a link, never another
// user's.
void PrivateFolder::RemoveAbandoned(const std::string& prefix) {
  const std::string temporary = TemporaryFolder();
  std::vector<std::string> names;
  if (!ListFolderNames(temporary, names)) {
    return;
  }
  for (const std::string& name : names) {
    const std::string folder = JoinPath(temporary, name);
    if (!LeftBehindBy(OwnerOfPrivateFolder(name, prefix)) || !IsOwnRealFolder(folder)) {
      continue;
    }
    // Must come first: the notes naming these programs lie in the folder about to be deleted.
    EndProgramsNotedIn(folder);
    RemoveFolderTree(folder);
  }
}
