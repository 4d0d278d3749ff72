#pragma once

#include <string>

// The full path of the program `name` names, or "" with `error` (an errno
// value) set. A name with a folder in it is taken as it is; a bare name is
// looked up in the absolute folders of PATH only, never in the current
// folder or a relative one, which may be a downloaded folder with a program
// of that name. A name without an extension is tried with each of PATHEXT's.
std::wstring FindProgram(const std::wstring& name, int& error);

// Whether Windows runs the file through cmd.exe (.bat, .cmd).
bool IsBatchFile(const std::wstring& path);
