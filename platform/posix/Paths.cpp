/*
 * Joins and splits paths as plain text, without asking the file system.
 */
#include "platform/Paths.h"

const char kPathSeparator = '/';
const char kPathListSeparator = ':';

bool IsPathSeparator(char c) { return c == '/'; }

std::string JoinPath(const std::string& folder, const std::string& name) { return folder + kPathSeparator + name; }

std::string FileNameOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  // "a/b" gives "b", "b" stays "b", and "a/" gives an empty name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
