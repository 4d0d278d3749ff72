#include <sys/stat.h>

#include <fstream>
#include <utility>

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
  // In one read of the size the file has; a settings file can be megabytes,
  // and growing a buffer step by step costs more than reading it.
  std::string contents(static_cast<std::string::size_type>(status.st_size), '\0');
  in.read(contents.data(), static_cast<std::streamsize>(contents.size()));
  contents.resize(static_cast<std::string::size_type>(in.gcount()));
  // Whatever was added since it was measured.
  char piece[4096];
  while (in.read(piece, sizeof piece) || in.gcount() > 0) {
    contents.append(piece, static_cast<std::string::size_type>(in.gcount()));
  }
  if (in.bad()) {
    return PlainFileState::Unreadable;
  }
  bytes = std::move(contents);
  return PlainFileState::Read;
}
