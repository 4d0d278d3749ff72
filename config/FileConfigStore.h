#pragma once

#include <string>

#include "config/FileVariables.h"

// Fills `fileVars` from the bytes of a settings file. False when they are not
// a usable settings file: not XML, another root element, or with nesting,
// text runs or entity declarations beyond anything a settings file holds;
// `fileVars` is then unchanged.
bool ReadSettingsBytes(const std::string& bytes, FileVariables& fileVars);

// Per-document settings ("pdf.style", "html.style"), kept in config.xml.
class FileConfigStore {
 public:
  // Loads the file at once; a missing file gives an empty store.
  explicit FileConfigStore(std::string configPath);

  // The recorded value, or "" when nothing is recorded. Never adds entries.
  std::string GetVar(const std::string& file, const std::string& name) const;
  void SetVar(const std::string& file, const std::string& name, const std::string& value);

  void Load();
  // Writes the whole store to the settings file. False when the file could
  // not be written or an entry could not be recorded; the user has been told.
  [[nodiscard]] bool Save();

  const FileVariables& Variables() const { return fileVars; }
  const std::string& Path() const { return configPath; }

 private:
  std::string configPath;
  FileVariables fileVars;
  // Set when a file was there but could not be used; Save keeps a copy of it
  // before replacing it, so nothing the user had is silently destroyed.
  bool unusableFileFound = false;
};
