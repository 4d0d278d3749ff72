#pragma once

#include <optional>
#include <string>

#include "config/FileVariables.h"
#include "config/SettingsProblem.h"
#include "platform/FileLock.h"

// Per-document settings ("pdf.style", "html.style"), kept in config.xml.
class FileConfigStore {
 public:
  // Loads the file at once; a missing file gives an empty store. What the
  // load met is kept in LoadProblems().
  explicit FileConfigStore(std::string configPath);

  // The recorded value, or "" when nothing is recorded. Never adds entries.
  // The entry for `file` exactly as given answers first; failing that, one
  // naming the same file under another spelling (absolute, normalised, and
  // on Windows in any case).
  std::string GetVar(const std::string& file, const std::string& name) const;
  // Records `value` for this run; refused for the empty document path.
  [[nodiscard]] std::optional<SettingsProblem> SetVar(const std::string& file, const std::string& name,
                                                      const std::string& value);

  SettingsProblems Load();
  // Records this run's values into the settings file as it is on disk now
  // (another run may have saved since this one loaded), under a lock, and
  // replaces the file atomically. Every other document's entries survive.
  // The lock is waited for as `wait` says; without it nothing is written.
  [[nodiscard]] SettingsProblems Save(const LockWait& wait = LockWait());

  const SettingsProblems& LoadProblems() const { return loadProblems; }
  const FileVariables& Variables() const { return fileVars; }
  const std::string& Path() const { return configPath; }

 private:
  std::string configPath;
  FileVariables fileVars;
  // What SetVar recorded in this run: applied over the file's entries at Save.
  FileVariables changes;
  SettingsProblems loadProblems;
};
