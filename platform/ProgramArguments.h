#pragma once

#include <string>
#include <vector>

// The program's command line as the toolkit's wide strings, decoded without
// loss: the toolkit would decode main()'s arguments by the locale, mangling
// or dropping paths that are not in its encoding.
std::vector<std::wstring> ProgramArguments(int argc, char** argv);
