#pragma once

#include <string>

// Where things live in an installation folder, relative to the executable's folder.

inline std::string SettingsPath(const std::string& exeDir) { return exeDir + "/config.xml"; }

// Folder of one kind of style sheet ("pdf" or "html"), no trailing separator.
inline std::string StyleFolder(const std::string& exeDir, const std::string& kind) {
  return exeDir + "/styles/" + kind;
}

inline std::string StylePath(const std::string& exeDir, const std::string& kind, const std::string& name) {
  return StyleFolder(exeDir, kind) + "/" + name;
}
