#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/xml/xml.h>

#include "config/FileVariables.h"

// Whether the settings document was one of ours.
enum class SettingsReadResult { Read, NotSettings };

// Fills `fileVars` from a parsed settings document; reports entries without a
// document path or a variable name in a box.
SettingsReadResult ReadSettingsDocument(const wxXmlDocument& document, FileVariables& fileVars);

// Builds the document for `fileVars`. Entries that XML cannot hold (bytes that
// are not UTF-8, control characters) are left out and their paths returned
// in `unstorable`.
std::unique_ptr<wxXmlDocument> BuildSettingsDocument(const FileVariables& fileVars,
                                                     std::vector<std::string>& unstorable);

// Whether XML 1.0 can carry `text` unchanged.
bool CanStoreInXml(const std::string& text);
