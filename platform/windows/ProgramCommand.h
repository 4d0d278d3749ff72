#pragma once

#include <string>
#include <vector>

// What CreateProcessW is given to run `program` (a full path) with
// arguments[1..]: the application and its command line. Batch files run
// through the system's cmd.exe, as Windows itself would run them; an
// argument cmd.exe would not pass on unaltered is put into `refused`
// instead, and false is returned.
bool CommandFor(const std::wstring& program, const std::vector<std::string>& arguments, std::wstring& application,
                std::wstring& commandLine, std::string& refused);
