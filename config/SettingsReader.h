#pragma once

#include <string>

#include "config/FileVariables.h"

// What reading a settings file found.
struct SettingsReadReport {
  enum class Outcome { Read, NotSettings, Malformed };
  Outcome outcome = Outcome::Read;
  // Malformed: the parser's words and the line; NotSettings: the root's name.
  std::string detail;
  int line = 0;
  // Read: entries skipped for want of a document path, and variables
  // skipped for want of a name.
  int entriesWithoutPath = 0;
  int varsWithoutName = 0;
};

// Reads the entries of the settings file `bytes` into `fileVars`; an entry
// for a path already there replaces it. Entries without a document path and
// variables without a name are skipped and counted. A file that is not
// well-formed XML, or has another root element, leaves `fileVars` unchanged.
SettingsReadReport ReadSettingsXml(const std::string& bytes, FileVariables& fileVars);
