/*
 * Settles which path a complaint opens: a named file and the document are resolved to canonical
 * paths and compared, and a name that cannot be resolved, such as a missing file's, gives an empty
 * string.
 */
#include "conversion/ComplaintFile.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Compares whole path parts: against /d, /d/inc/a.rst gives inc/a.rst, but /d2/a.rst gives
// ../d2/a.rst and is refused.
bool Inside(const fs::path& file, const fs::path& folder) {
  const fs::path relative = file.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != ".." && !relative.is_absolute();
}

}  // namespace

std::string ComplaintFileToOpen(const std::string& named, const std::string& document) {
  std::error_code error;
  const fs::path documentPath = fs::absolute(document, error).lexically_normal();
  if (error || document.empty()) {
    return {};
  }
  if (named.empty()) {
    return documentPath.string();
  }
  // Links followed: where a name leads is what would be opened.
  const fs::path realDocument = fs::canonical(documentPath, error);
  if (error) {
    return {};
  }
  const fs::path file = fs::canonical(fs::absolute(named, error), error);
  if (error) {
    return {};
  }
  // Tested before the permission check, so a document marked executable still opens, under its
  // unresolved path.
  if (file == realDocument) {
    return documentPath.string();
  }
  const fs::file_status status = fs::status(file, error);
  constexpr fs::perms kRunnable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  if (error || !fs::is_regular_file(status) || (status.permissions() & kRunnable) != fs::perms::none ||
      !Inside(file, realDocument.parent_path())) {
    return {};
  }
  return file.string();
}
