/*
 * Turns a program and its arguments into the application path and command line for starting it.
 * CommandToStart looks the program up first and then relies on CommandFor, which separates batch
 * files from other programs.
 */
#include "platform/windows/ProgramCommand.h"

#include <windows.h>

#include <array>
#include <cerrno>
#include <optional>

#include "platform/windows/CommandLineQuoting.h"
#include "platform/windows/ProgramLookup.h"
#include "platform/windows/Utf16.h"

bool CommandFor(const std::wstring& program, const std::vector<std::string>& arguments, std::wstring& application,
                std::wstring& commandLine, std::string& refused) {
  std::vector<std::wstring> wide;
  // Starts at 1 because arguments[0] is only the name asked for; `program` takes its place.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    wide.push_back(Utf8ToUtf16(arguments[i]));
  }
  if (!IsBatchFile(program)) {
    const std::optional<std::wstring> line = BuildCommandLine(program, wide);
    if (!line) {
      return false;
    }
    application = program;
    commandLine = *line;
    return true;
  }
  std::array<wchar_t, MAX_PATH> system{};
  const UINT length = GetSystemDirectoryW(system.data(), static_cast<UINT>(system.size()));
  // A length equal to or above the buffer's size means the folder's path did not fit.
  if (length == 0 || length >= system.size()) {
    return false;
  }
  application = std::wstring(system.data(), length) + L"\\cmd.exe";
  std::size_t which = 0;
  const std::optional<std::wstring> line = BuildBatchCommandLine(application, program, wide, which);
  if (!line) {
    // `which` indexes `wide`, which lacks arguments[0]: 0 stands for arguments[1]. An index past
    // the last argument names the program's own path instead.
    refused = which + 1 < arguments.size() ? arguments[which + 1] : Utf16ToUtf8(program);
    return false;
  }
  commandLine = *line;
  return true;
}


bool CommandToStart(const std::vector<std::string>& arguments, std::wstring& application, std::wstring& commandLine,
                    ProgramEnd& end) {
  const std::wstring program = arguments.empty() ? std::wstring() : FindProgram(Utf8ToUtf16(arguments[0]), end.startError);
  // With no arguments the lookup is skipped, and `end.startError` stays as the caller had it.
  if (program.empty()) {
    return false;
  }
  if (!CommandFor(program, arguments, application, commandLine, end.refusedArgument)) {
    end.startError = EINVAL;
    return false;
  }
  return true;
}
