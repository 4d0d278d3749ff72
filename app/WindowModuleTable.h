#pragma once

#include <cstdint>

#include "platform/DesktopNotification.h"
#include "platform/SharedModule.h"

// What the window module (quorel-window beside the executable) exports: the
// options window, the desktop's message box and notifications. The module
// holds the GUI libraries, so that a conversion never loads them otherwise.
// Change the version with any change to the table.
inline constexpr std::uint32_t kWindowModuleVersion = 4;
inline constexpr char kWindowModuleTableSymbol[] = "quorel_window_module";

struct ParsedCommandLine;

struct WindowModuleTable {
  ModuleTableHeader header;
  // Runs the whole program in window mode on the display, with the
  // command line as main() decoded it (for the toolkit) and parsed it (for
  // the program); returns its exit status. Both sides are built together
  // from one tree, so the parsed line is passed as it is.
  int (*runOptionsWindow)(int argc, wchar_t** argv, const ParsedCommandLine* line);
  void (*showBox)(const char* text, const char* caption);
  void (*notify)(const DesktopNotification* notification);
  void (*finishNotifications)();
};
