#pragma once

#include <string>
#include <vector>

#include "conversion/OutputFormats.h"

// What main() does with a command line, before any application starts.
enum class StartMode {
  Help,            // print the help to stdout, nothing else
  Version,         // print the version to stdout, nothing else
  OptionsWindow,   // hand the program to the window module
  ChooseDocument,  // the same, asking for the document first (kAsksForMissingDocument)
  Conversions,     // the conversions asked for, once or after each save
  Error,           // a command-line error, which the application reports
};

// The program's switches (one per output format, "watch", "config",
// "notify", "help" and "version") and its document parameter, parsed once
// in main(): what every mode reads.
struct ParsedCommandLine {
  StartMode mode = StartMode::Error;
  std::string document;                           // "" when none was given
  std::vector<const OutputFormat*> conversions;   // in conversion order
  bool optionsWindow = false;                     // "--config", or no switch at all
  bool anySwitch = false;
  bool notifyDesktop = false;  // "--notify": each conversion's end is told to the desktop
  bool watch = false;          // "--watch": the conversions again after each save, until interrupted
  std::string error;           // why the line cannot be done, worded; "" when it can
  std::string usage;           // the usage text, as an error prints it
};
ParsedCommandLine ParseCommandLine(int argc, wchar_t** argv);
