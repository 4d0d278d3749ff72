#include "platform/posix/ProgramLookup.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace {

// What a shell searches when PATH is not set at all.
constexpr char kDefaultSearchPath[] = "/usr/local/bin:/usr/bin:/bin";

bool IsExecutableFile(SystemCalls& sys, const std::string& path) {
  struct stat status {};
  return sys.Stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0111) != 0;
}

}  // namespace

// Only absolute folders of the search path count: an empty entry or a
// relative one would mean the current folder, which may be a downloaded one
// with a program of that name.
std::string FindProgram(SystemCalls& sys, const std::string& name, int& error) {
  if (name.find('/') != std::string::npos) {
    return name;
  }
  const char* const variable = std::getenv("PATH");
  const std::string search = variable != nullptr ? variable : kDefaultSearchPath;
  error = ENOENT;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type end = search.find(':', start);
    const std::string folder = search.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!folder.empty() && folder[0] == '/') {
      std::string candidate = folder;
      candidate += '/';
      candidate += name;
      if (IsExecutableFile(sys, candidate)) {
        return candidate;
      }
      struct stat status {};
      if (sys.Stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        error = EACCES;  // there, but not executable: said so if nothing better is found
      }
    }
    if (end == std::string::npos) {
      return {};
    }
    start = end + 1;
  }
}

std::string ProgramPathOrError(SystemCalls& sys, const std::vector<std::string>& arguments, ProgramEnd& end) {
  std::string path = arguments.empty() ? std::string() : FindProgram(sys, arguments[0], end.startError);
  end.startError = path.empty() ? (end.startError != 0 ? end.startError : ENOENT) : 0;
  return path;
}
