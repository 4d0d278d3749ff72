#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/posix/SystemCalls.h"

// What the system runs a script with: the interpreter its first line names
// after "#!", and the one argument that may follow it, passed as one word.
struct InterpreterLine {
  std::string interpreter;
  std::string argument;  // "" when there is none
};

// The "#!" line at the start of `start` (the file's first bytes), as the
// kernel reads it; nothing when there is none, or it does not end within
// what the kernel reads.
std::optional<InterpreterLine> ParseInterpreterLine(const std::string& start);

// The command that starts the Python interpreter the program at `path` is
// run with, as the system would start it for that program: its path and
// argument, or, for "/usr/bin/env python3", python3 found as programs are
// found. Nothing when the program is not a Python script.
std::optional<std::vector<std::string>> PythonInterpreterOf(SystemCalls& sys, const std::string& path);
