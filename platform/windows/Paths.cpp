/*
 * Joins and splits paths by text alone, without asking the file system.
 */
#include "platform/Paths.h"

const char kPathSeparator = '\\';
const char kPathListSeparator = ';';

// Windows takes either; it writes '\'.
bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && IsPathSeparator(folder.back())) {
    return folder + name;  // a drive's root, "C:\"
  }
  return folder + kPathSeparator + name;
}

std::string FileNameOf(const std::string& path) {
  // The colon counts too, so "C:notes.txt" gives "notes.txt"; a path ending in a separator gives
  // an empty name.
  const std::string::size_type separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}
