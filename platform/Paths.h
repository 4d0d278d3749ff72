#pragma once

#include <string>

// The separator this platform writes between a folder and a name.
extern const char kPathSeparator;

// The separator between the folders of a list (PATH, PYTHONPATH).
extern const char kPathListSeparator;

// Whether `c` separates folders in this platform's paths.
bool IsPathSeparator(char c);

// `folder` and `name` joined by the platform's separator.
std::string JoinPath(const std::string& folder, const std::string& name);

// The last component of `path` (all of it when it has no separator).
std::string FileNameOf(const std::string& path);
