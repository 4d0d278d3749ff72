#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/PlainFile.h"

PlainFileState ReadPlainFile(const std::string& path, std::string& bytes) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return PlainFileState::Missing;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return PlainFileState::Unreadable;
  }
  std::ostringstream contents;
  contents << in.rdbuf();
  if (in.bad()) {
    return PlainFileState::Unreadable;
  }
  bytes = contents.str();
  return PlainFileState::Read;
}
