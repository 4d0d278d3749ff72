#pragma once

#include <string>

// Folder of the running executable, symlinks resolved, no trailing separator.
// Bytes as the file system has them.
std::string ExecutableFolder();
