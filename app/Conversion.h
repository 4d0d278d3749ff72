#pragma once

#include <string>

#include "app/OutputFormats.h"

class FileConfigStore;

// Converts `rstFile` to `format` with the style recorded for it (or the
// format's conversion default), next to the document. A failure is told to
// the user. True when the converter ran and succeeded; an empty document
// path converts nothing and is no failure.
bool Convert(const OutputFormat& format, const std::string& rstFile, const FileConfigStore& config,
             const std::string& exeDir);
