#pragma once

#include <optional>
#include <string>
#include <vector>

// Windows starts a program with one command line, which the program splits
// into arguments itself: the C runtime for main()'s argv, or
// CommandLineToArgvW. These build a command line that both split back into
// exactly the given strings, whatever they hold: spaces, tabs, quotes,
// backslashes before a quote or at the end, nothing at all, or any
// character beyond ASCII (the strings are UTF-16, as Windows takes them).
//
// A command line cannot carry a NUL character, and the program's own name
// is split by a simpler rule that knows no escapes, so it cannot hold a
// quote; in those cases there is no command line and nullopt is returned.

// One argument, quoted only when it has to be.
std::wstring QuoteArgument(const std::wstring& argument);

// The program's name, always in quotes (so that a space in it never splits
// it), followed by each argument quoted as QuoteArgument does.
std::optional<std::wstring> BuildCommandLine(const std::wstring& program, const std::vector<std::wstring>& arguments);
