#include <windows.h>

#include <cerrno>

#include "platform/IndependentPrograms.h"
#include "platform/windows/FileHandle.h"
#include "platform/windows/ProgramCommand.h"
#include "platform/windows/ProgramLookup.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/Utf16.h"

int StartIndependentProgram(const std::vector<std::string>& arguments) {
  int error = 0;
  const std::wstring program = arguments.empty() ? std::wstring() : FindProgram(Utf8ToUtf16(arguments[0]), error);
  if (program.empty()) {
    return error;
  }
  std::wstring application;
  std::wstring commandLine;
  std::string refused;
  if (!CommandFor(program, arguments, application, commandLine, refused)) {
    return EINVAL;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // No handle of Quorel's, no console of its own, in no job: it lives on
  // after the window, and nothing waits for it.
  if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr,
                      &startup, &started)) {
    return LastErrorAsErrno();
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return 0;
}
