#pragma once

#include <string>
#include <vector>

#include "platform/Process.h"

// What CreateProcessW is given to run `program` (a full path) with
// arguments[1..]: the application and its command line. Batch files run
// through the system's cmd.exe, as Windows itself would run them; an
// argument cmd.exe would not pass on unaltered is put into `refused`
// instead, and false is returned.
bool CommandFor(const std::wstring& program, const std::vector<std::string>& arguments, std::wstring& application,
                std::wstring& commandLine, std::string& refused);

// What CreateProcessW is given to run arguments[0], found as RunProgram
// finds it, with the rest; false, with `end` saying why it cannot be
// started (not found, an argument refused), when there is nothing to run.
bool CommandToStart(const std::vector<std::string>& arguments, std::wstring& application, std::wstring& commandLine,
                    ProgramEnd& end);
