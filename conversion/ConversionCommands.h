#pragma once

#include <string>

#include "conversion/OutputFormats.h"
#include "conversion/StyleCatalogue.h"
#include "process/CommandLine.h"

// The paths of converting `rstFile` to `format` with `style`. The output
// goes next to the document, or to `output` when one is given.
ConversionPaths PathsFor(const OutputFormat& format, const std::string& rstFile, const ResolvedStyle& style,
                         const std::string& exeDir, const std::string& output = std::string());

// The command that converts `rstFile` to `format` with `style`.
CommandLine ConversionCommand(const OutputFormat& format, const std::string& rstFile, const ResolvedStyle& style,
                              const std::string& exeDir, const std::string& output = std::string());
// The same with the style recorded for it (`recordedStyle`, or the format's
// conversion default when that is ""), looked up here.
CommandLine ConversionCommand(const OutputFormat& format, const std::string& rstFile,
                              const std::string& recordedStyle, const std::string& exeDir,
                              const std::string& output = std::string());

// The converters' arguments, after the program's name.
void AddPdfArguments(CommandLine& command, const ConversionPaths& paths);
void AddHtmlArguments(CommandLine& command, const ConversionPaths& paths);
