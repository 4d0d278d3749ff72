#pragma once

#include <string>
#include <vector>

#include "conversion/OutputFormats.h"

class wxCmdLineParser;

// The program's switches (one per output format, "watch", "config", "notify",
// "help" and "version") and its document parameter, replacing the toolkit's default
// description (no verbose switch).
void DescribeCommandLine(wxCmdLineParser& parser);

// What a parsed command line asks for.
struct RequestedWork {
  std::vector<const OutputFormat*> conversions;  // in conversion order
  bool shouldDoConfig = false;                   // "--config", or no switch at all: the options window
  bool anySwitch = false;
  bool notifyDesktop = false;  // "--notify": each conversion's end is told to the desktop
  bool watch = false;          // "--watch": the conversions again after each save, until interrupted
  std::string error;           // a combination of switches that cannot be done, worded; "" when none
};
RequestedWork RequestedWorkOf(const wxCmdLineParser& parser);

// What main() does with a command line, before any application starts.
enum class StartMode {
  Help,           // print the help to stdout, nothing else
  Version,        // print the version to stdout, nothing else
  OptionsWindow,  // hand the program to the window module
  ChooseDocument, // the same, asking for the document first (kAsksForMissingDocument)
  Application,    // conversions, or a command-line error the application reports
};
StartMode StartModeOf(int argc, wchar_t** argv);

// The usage text, as a command-line error prints it.
std::string UsageText(int argc, wchar_t** argv);
