#include "platform/ProgramArguments.h"

#include <windows.h>

#include <shellapi.h>

// main()'s arguments are in the ANSI code page, which cannot hold every
// name: the command line itself is UTF-16.
std::vector<std::wstring> ProgramArguments(int /*argc*/, char** /*argv*/) {
  std::vector<std::wstring> arguments;
  int count = 0;
  LPWSTR* const split = CommandLineToArgvW(GetCommandLineW(), &count);
  if (split == nullptr) {
    return arguments;
  }
  for (int i = 0; i < count; ++i) {
    arguments.emplace_back(split[i]);
  }
  LocalFree(split);
  return arguments;
}
