#pragma once

#include <string>
#include <vector>

// The names in `folder` (without "." and ".."), as UTF-8; false when it
// cannot be read.
bool ListFolderNames(const std::string& folder, std::vector<std::string>& names);
