#pragma once

#include <string>

#include "conversion/OutputFormats.h"
#include "process/CommandLine.h"

// The paths of converting `rstFile` to `format` with the style `styleName`
// (a bare file name, found in the format's style folder or below it as the
// window's list finds it: FindStyleFile). The output goes next to
// the document, or to `output` when one is given.
ConversionPaths PathsFor(const OutputFormat& format, const std::string& rstFile, const std::string& styleName,
                         const std::string& exeDir, const std::string& output = std::string());

// The command that converts `rstFile` to `format` with the style recorded for
// it (`recordedStyle`, or the format's conversion default when that is "").
CommandLine ConversionCommand(const OutputFormat& format, const std::string& rstFile,
                              const std::string& recordedStyle, const std::string& exeDir,
                              const std::string& output = std::string());

// Whether a recorded style names a file directly in its style folder (no
// folder part, not "." or ".."), as the options window records them. Any
// other value could make a converter read a file from anywhere.
bool IsBareFileName(const std::string& name);

// The converters' arguments, after the program's name.
void AddPdfArguments(CommandLine& command, const ConversionPaths& paths);
void AddHtmlArguments(CommandLine& command, const ConversionPaths& paths);
