#pragma once

#include <string>

#include "process/CommandLine.h"

// The converter command for a document, its recorded style name ("" when
// none is recorded) and the installation folder. The output goes next to the
// document: its whole path with ".pdf" or ".html" appended, unless
// `outputPath` names another file (the options window's previews).
CommandLine PdfCommand(const std::string& rstFile, const std::string& recordedStyle, const std::string& exeDir,
                       const std::string& outputPath = std::string());
CommandLine HtmlCommand(const std::string& rstFile, const std::string& recordedStyle, const std::string& exeDir,
                        const std::string& outputPath = std::string());
