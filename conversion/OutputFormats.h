#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "process/CommandLine.h"

// What a converter needs to know about one conversion.
struct ConversionPaths {
  std::string document;  // as the converter is to read it
  std::string output;    // the file it writes
  std::string style;     // the style sheet's full path
  std::string exeDir;    // the installation folder, for files that come with the styles
};

// One output format, as the command line and a conversion know it. Adding a
// format means one more entry in kOutputFormats and its command builder (and
// one in the options window's table of pages).
struct OutputFormat {
  const char* switchName;         // "--<switchName>" converts to this format
  const char* switchDescription;  // its line in the usage text
  const char* converter;          // the program that converts, found on PATH
  const char* outputSuffix;       // appended to the document's whole path
  const char* styleFolder;        // styles/<styleFolder>/ in the installation folder
  const char* styleExtension;     // style sheets are the files "*.<styleExtension>" there
  const char* variable;           // the settings variable holding the chosen style's file name
  const char* conversionDefault;  // the style for a document with none recorded
  const char* displayName;        // the format as messages name it
  const char* withoutStyle;       // what the converter does when its style sheet is missing
  // Adds the converter's arguments after its name.
  void (*addArguments)(CommandLine& command, const ConversionPaths& paths);
};

inline constexpr std::size_t kFormatCount = 2;

// In conversion order: PDF before HTML.
extern const std::array<OutputFormat, kFormatCount> kOutputFormats;

// `recorded`, or `fallback` when nothing (or "") is recorded.
std::string StyleOrDefault(const std::string& recorded, const char* fallback);
