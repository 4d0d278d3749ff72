/*
 * Puts the dot and suffix around the last name: "d/a" gives "d/.a.lock".
 */
#include "platform/FileLock.h"
#include "platform/Paths.h"

std::string LockPathFor(const std::string& path) {
  const std::string name = FileNameOf(path);
  return path.substr(0, path.size() - name.size()) + "." + name + ".lock";
}
