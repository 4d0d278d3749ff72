#pragma once

#include <string>
#include <vector>

#include "config/FileVariables.h"

// An entry Save leaves out, and why.
struct UnstorableEntry {
  enum class Reason {
    NotXmlText,  // bytes that are not UTF-8, or characters XML 1.0 cannot carry
    TooLong,     // longer than the settings file's limits allow
  };
  std::string document;
  Reason reason;
};

// The settings file for `fileVars`, as bytes: the declaration, then each
// element on its own line indented by two spaces per level, a document path
// on the line of its <filename>. Entries that could not be read back (see
// UnstorableEntry) are left out and appended to `unstorable`.
std::string SettingsFileBytes(const FileVariables& fileVars, std::vector<UnstorableEntry>& unstorable);

// Whether XML 1.0 can carry `text` unchanged.
bool CanStoreInXml(const std::string& text);
