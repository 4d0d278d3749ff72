#pragma once

#include <optional>
#include <string>
#include <vector>

// A command the user names in an environment variable (VISUAL, EDITOR), as
// this platform's users write one.

// The variable's value, as UTF-8; none when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);

// `command` split into the program and its arguments: at white space, and on
// Windows, where programs live under "C:\Program Files", with double quotes
// around a word that holds spaces (the quotes are dropped).
std::vector<std::string> CommandWords(const std::string& command);

// The name `program` (a path or a bare name) is known by, to look it up in a
// table of programs: its file name; on Windows also without ".exe" and in
// lower case, as Windows ignores the case of names.
std::string ProgramName(const std::string& program);
