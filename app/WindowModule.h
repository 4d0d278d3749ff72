#pragma once

#include <memory>

class DesktopFeedback;
struct ParsedCommandLine;

// Runs the program in window mode through the window module, with the
// command line as main() decoded and parsed it; returns its exit status.
// When the module cannot be loaded, says so and returns 1.
int RunOptionsWindowModule(int argc, wchar_t** argv, const ParsedCommandLine& line);

// The executable's boxes and notifications, shown by the window module,
// which is loaded only when there is something to show: a box only where
// there is a display, a notification only when one is sent.
std::unique_ptr<DesktopFeedback> NewWindowModuleFeedback();
