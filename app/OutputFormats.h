#pragma once

#include <array>
#include <string>

#include "process/CommandLine.h"

// What a converter needs to know about one conversion.
struct ConversionPaths {
  std::string document;  // as the converter is to read it
  std::string output;    // the file it writes
  std::string style;     // the style sheet's full path
  std::string exeDir;    // the installation folder, for files that come with the styles
};

// How the options window previews a format's output.
enum class PreviewView { kPdfPage, kWebPage };

// One output format: everything the command line, the conversions, the
// options window and Save need to know about it. Adding a format means one
// more entry in kOutputFormats and its command builder.
struct OutputFormat {
  const char* switchName;         // "--<switchName>" converts to this format
  const char* switchDescription;  // its line in the usage text
  const char* converter;          // the program that converts, found on PATH
  const char* outputSuffix;       // appended to the document's whole path
  const char* styleFolder;        // styles/<styleFolder>/ in the installation folder
  const char* styleExtension;     // style sheets are the files "*.<styleExtension>" there
  const char* variable;           // the settings variable holding the chosen style's file name
  // The style for a document with none recorded. A conversion uses one that
  // ships with Quorel; the window preselects another, and when that is not
  // listed it shows no selection and Save records "", which keeps meaning
  // the conversion's default.
  const char* conversionDefault;
  const char* windowDefault;
  const char* pageTitle;     // the options window's page for this format
  const char* displayName;   // the format as messages name it
  const char* withoutStyle;  // what the converter does when its style sheet is missing
  PreviewView preview;       // how the window's page shows the converted document
  CommandLine (*buildCommand)(const ConversionPaths& paths);
};

// In conversion order: PDF before HTML. The window's pages follow it too.
extern const std::array<OutputFormat, 2> kOutputFormats;

// `recorded`, or `fallback` when nothing (or "") is recorded.
std::string StyleOrDefault(const std::string& recorded, const char* fallback);
