#include "platform/PrivateFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

PrivateFolder::PrivateFolder(const std::string& prefix) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  std::string pattern = ((error ? std::filesystem::path("/tmp") : base) / (prefix + "-XXXXXX")).string();
  // mkdtemp makes it with mode 0700.
  if (mkdtemp(pattern.data()) != nullptr) {
    path = pattern;
  }
}

PrivateFolder::~PrivateFolder() { Remove(); }

void PrivateFolder::Remove() {
  if (path.empty()) {
    return;
  }
  std::error_code ignored;  // what cannot be removed stays; nothing else to do about it
  std::filesystem::remove_all(path, ignored);
  path.clear();
}
