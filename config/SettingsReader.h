#pragma once

#include <string>

#include "config/FileVariables.h"

// What a settings file turned out to be.
enum class SettingsReadResult { Read, NotSettings, Malformed };

// Reads the entries of the settings file `bytes` into `fileVars`; an entry
// for a path already there replaces it. Entries without a document path and
// variables without a name are skipped and reported in a box. A file that is
// not well-formed XML is reported in the log (as the toolkit does), one with
// another root element is not; in both cases `fileVars` is left unchanged.
SettingsReadResult ReadSettingsXml(const std::string& bytes, FileVariables& fileVars);
