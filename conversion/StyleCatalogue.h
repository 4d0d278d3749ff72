#pragma once

#include <string>
#include <vector>

#include "platform/ExecutablePath.h"

// Bare names of the style sheets under exeDir/styles/<kind> whose names end
// in ".<extension>": sub-folders (hidden ones too) are walked before a
// folder's own files. Folders reached again through symlinks are skipped.
// Names are the file system's bytes. A missing or unreadable folder gives
// an empty list.
std::vector<std::string> ListStyles(const std::string& kind, const std::string& extension,
                                    const std::string& exeDir = ExecutableFolder());

// The file a style's bare `name` stands for: the first file of that name in
// the order ListStyles lists them, so that what the window shows is what
// is used; a name the list cannot hold (another extension) only directly in
// the folder. "" when there is none.
std::string FindStyleFile(const std::string& kind, const std::string& extension, const std::string& name,
                          const std::string& exeDir);
