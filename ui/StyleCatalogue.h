#pragma once

#include <string>
#include <vector>

#include "platform/ExecutablePath.h"

class FileConfigStore;

// Bare names of the style sheets under exeDir/styles/<kind> whose names end
// in ".<extension>": sub-folders (hidden ones too) are walked before a
// folder's own files. Folders reached again through symlinks are skipped.
// Names are the file system's bytes. A missing or unreadable folder gives
// an empty list.
std::vector<std::string> ListStyles(const std::string& kind, const std::string& extension,
                                    const std::string& exeDir = ExecutableFolder());

// The style to preselect: the recorded one, or `fallback` when none is recorded.
std::string CurrentStyle(const FileConfigStore* config, const std::string& rstFile, const std::string& variable,
                         const std::string& fallback);
