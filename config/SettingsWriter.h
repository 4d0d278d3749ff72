#pragma once

#include <string>
#include <vector>

#include "config/FileVariables.h"

// The settings file for `fileVars`, as bytes: the declaration, then each
// element on its own line indented by two spaces per level, a document path
// on the line of its <filename>. Entries that XML cannot hold (bytes that are
// not UTF-8, control characters) are left out and their paths appended to
// `unstorable`.
std::string SettingsFileBytes(const FileVariables& fileVars, std::vector<std::string>& unstorable);

// Whether XML 1.0 can carry `text` unchanged.
bool CanStoreInXml(const std::string& text);
