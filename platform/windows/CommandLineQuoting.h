#pragma once

#include <cstddef>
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

// A batch file runs through cmd.exe, which reads its command line by rules
// of its own before the batch file's program splits it: outside quotes
// & | < > ^ ( ) run other commands or vanish, and anywhere % expands a
// variable, a quote turns quoting on or off and a line break ends the
// command. So the program's name and every argument go in quotes, where
// cmd.exe takes & | < > ^ ( ) as they are (and ! too: delayed expansion is
// switched off), within a line for `cmd /d /v:off /s /c`. Those holding
// %, a quote, a line break or NUL cannot be carried unaltered: no line is
// made, and `refused` is the index of the first such argument (the
// arguments' count for the program's name).
std::optional<std::wstring> BuildBatchCommandLine(const std::wstring& cmd, const std::wstring& program,
                                                  const std::vector<std::wstring>& arguments, std::size_t& refused);
