#pragma once

#include <string>
#include <vector>

#include "platform/Process.h"
#include "platform/posix/SystemCalls.h"

// The full path of the program `name` names, or "" with `error` set: a name
// with a slash as it is, otherwise looked up in the absolute folders of PATH.
std::string FindProgram(SystemCalls& sys, const std::string& name, int& error);

// The full path of arguments[0], or "" with `end.startError` set.
std::string ProgramPathOrError(SystemCalls& sys, const std::vector<std::string>& arguments, ProgramEnd& end);
