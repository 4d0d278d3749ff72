#pragma once

#include <string>
#include <vector>

// Starts a program the user asked for (an editor at a line, the desktop's
// application for a file) by the one runner's look-up and argument vector,
// on its own: not waited for, in a session of its own, with standard input
// from the null device, living on after Quorel ends. Returns 0 once it has
// started, or the errno value of why it could not (not found, not
// executable).
int StartIndependentProgram(const std::vector<std::string>& arguments);

// The command of the desktop's default application for the file at `path`,
// its field codes filled in; empty when the desktop names none.
std::vector<std::string> DefaultApplicationCommand(const std::string& path);

// The same for the file at `path`, but with the application the desktop
// opens files of `like`'s type with, whatever type `path` itself has; empty
// also when that application wants a terminal, which a window has not.
std::vector<std::string> DefaultApplicationCommandAs(const std::string& path, const std::string& like);
