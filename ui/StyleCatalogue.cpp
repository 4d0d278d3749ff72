#include "ui/StyleCatalogue.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "conversion/InstallationLayout.h"

namespace {

namespace fs = std::filesystem;

bool HasSuffix(const std::string& name, const std::string& suffix) {
  return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Sub-folders first (each one walked as soon as it is met), then the folder's
// own files, each group in the order the file system gives. Symlinked folders
// are followed, but a real folder is entered once only: a link pointing back
// up the tree would otherwise repeat names without end.
void Walk(const fs::path& folder, const std::string& suffix, std::set<fs::path>& visited,
          std::vector<std::string>& names) {
  std::error_code error;
  const fs::path real = fs::canonical(folder, error);
  if (error || !visited.insert(real).second) {
    return;
  }
  std::vector<std::string> files;
  // Error codes throughout: a folder that cannot be read ends its own walk, quietly.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::directory_entry& entry = *it;
    std::error_code statusError;
    const fs::file_status status = entry.status(statusError);  // follows symlinks
    if (statusError) {
      continue;  // a dangling link is no style sheet
    }
    const std::string name = entry.path().filename().native();
    if (fs::is_directory(status)) {
      Walk(entry.path(), suffix, visited, names);
    } else if (HasSuffix(name, suffix)) {
      files.push_back(name);
    }
  }
  names.insert(names.end(), files.begin(), files.end());
}

}  // namespace

// The standard library walk keeps file names byte for byte; the toolkit's
// would decode them by the locale and change names that are not UTF-8.
std::vector<std::string> ListStyles(const std::string& kind, const std::string& extension,
                                    const std::string& exeDir) {
  std::vector<std::string> names;
  std::set<fs::path> visited;
  Walk(fs::path(StyleFolder(exeDir, kind)), "." + extension, visited, names);
  return names;
}
