#include <cerrno>

#include "platform/FileWatch.h"

// Following a document's saves is not there on Windows yet: the caller is
// told, as for a folder that cannot be watched.
std::unique_ptr<FileWatch> WatchFile(const std::string& /*filePath*/, int& error) {
  error = ENOSYS;
  return nullptr;
}
