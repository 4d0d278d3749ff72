#pragma once

#include <vector>

#include "app/OutputFormats.h"

class wxCmdLineParser;

// The program's switches (one per output format, and "config") and its
// document parameter, replacing the toolkit's default description (no help
// or verbose switch).
void DescribeCommandLine(wxCmdLineParser& parser);

// What a parsed command line asks for.
struct RequestedWork {
  std::vector<const OutputFormat*> conversions;  // in conversion order
  bool optionsWindow = false;                    // "--config", or no switch at all
  bool anySwitch = false;
};
RequestedWork RequestedWorkOf(const wxCmdLineParser& parser);

// Whether the command line `argv` asks for the options window; false when it
// does not parse (its errors are reported when it is parsed for real).
bool WantsOptionsWindow(int argc, wchar_t** argv);
