/*
 * Joins the two path lists, with no dangling separator when the user's is empty.
 */
#include "preview/NetworkGuard.h"

#include "platform/Paths.h"

std::string GuardedPythonPath(const std::string& guardFolder, const std::string& users) {
  return users.empty() ? guardFolder : guardFolder + kPathListSeparator + users;
}
