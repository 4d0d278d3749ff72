#include "conversion/StyleCatalogue.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <system_error>

#include "conversion/InstallationLayout.h"
#include "platform/Paths.h"
#include "platform/PlainFile.h"

namespace {

namespace fs = std::filesystem;

bool HasSuffix(const std::string& name, const std::string& suffix) {
  return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Each style file met, by its bare name and its path; true stops the walk.
using Visit = std::function<bool(const std::string& name, const fs::path& path)>;

// Sub-folders first (each one walked as soon as it is met), then the folder's
// own files, each group in the order the file system gives. Symlinked folders
// are followed, but a real folder is entered once only: a link pointing back
// up the tree would otherwise repeat names without end. False when `visit`
// stopped it.
bool Walk(const fs::path& folder, const std::string& suffix, std::set<fs::path>& visited, const Visit& visit) {
  std::error_code error;
  const fs::path real = fs::canonical(folder, error);
  if (error || !visited.insert(real).second) {
    return true;
  }
  std::vector<fs::path> files;
  // Error codes throughout: a folder that cannot be read ends its own walk, quietly.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::directory_entry& entry = *it;
    std::error_code statusError;
    const fs::file_status status = entry.status(statusError);  // follows symlinks
    if (statusError) {
      continue;  // a dangling link is no style sheet
    }
    const std::string name = entry.path().filename().u8string();
    if (fs::is_directory(status)) {
      if (!Walk(entry.path(), suffix, visited, visit)) {
        return false;
      }
    } else if (HasSuffix(name, suffix)) {
      files.push_back(entry.path());
    }
  }
  for (const fs::path& file : files) {
    if (visit(file.filename().u8string(), file)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The standard library walk keeps file names byte for byte; the toolkit's
// would decode them by the locale and change names that are not UTF-8.
std::vector<std::string> ListStyles(const std::string& kind, const std::string& extension,
                                    const std::string& exeDir) {
  std::vector<std::string> names;
  std::set<fs::path> visited;
  Walk(fs::u8path(StyleFolder(exeDir, kind)), "." + extension, visited, [&names](const std::string& name, const fs::path&) {
    names.push_back(name);
    return false;
  });
  return names;
}

std::string FindStyleFile(const std::string& kind, const std::string& extension, const std::string& name,
                          const std::string& exeDir) {
  if (!IsBareFileName(name)) {
    return {};
  }
  const std::string suffix = "." + extension;
  if (HasSuffix(name, suffix)) {
    std::string found;
    std::set<fs::path> visited;
    Walk(fs::u8path(StyleFolder(exeDir, kind)), suffix, visited, [&](const std::string& listed, const fs::path& path) {
      std::error_code error;
      if (listed == name && fs::is_regular_file(path, error)) {
        found = path.u8string();
        return true;
      }
      return false;
    });
    return found;
  }
  const std::string direct = StylePath(exeDir, kind, name);
  return IsPlainFile(direct) ? direct : std::string();
}

bool IsBareFileName(const std::string& name) {
  return std::none_of(name.begin(), name.end(), IsPathSeparator) && name != "." && name != "..";
}

ResolvedStyle ResolveStyle(const OutputFormat& format, const std::string& recorded, const std::string& exeDir) {
  ResolvedStyle style;
  style.recorded = recorded;
  style.name = StyleOrDefault(recorded, format.conversionDefault);
  style.file = FindStyleFile(format.styleFolder, format.styleExtension, style.name, exeDir);
  style.path = style.file.empty() ? StylePath(exeDir, format.styleFolder, style.name) : style.file;
  style.folder = StyleFolder(exeDir, format.styleFolder);
  return style;
}

ConversionProblem StyleMissingNotice(const OutputFormat& format, const std::string& rstFile,
                                     const ResolvedStyle& style) {
  ConversionProblem notice;
  notice.kind = ConversionProblem::Kind::StyleMissing;
  notice.format = &format;
  notice.rstFile = rstFile;
  notice.style = style.recorded;
  notice.styleFolder = style.folder;
  return notice;
}
