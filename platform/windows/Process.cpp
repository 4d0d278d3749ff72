#include "platform/Process.h"

#include <windows.h>

#include <array>
#include <cstdio>
#include <optional>

#include "platform/ErrorOutputReading.h"
#include "platform/windows/ConverterJob.h"
#include "platform/windows/FileHandle.h"
#include "platform/windows/ProgramCommand.h"
#include "platform/windows/ProgramHandles.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/WindowsCalls.h"

namespace {

// An inheritable copy of one of this process's standard handles, or of the
// null device when it has none.
HANDLE InheritableStandardHandle(DWORD which) {
  HANDLE const own = GetStdHandle(which);
  HANDLE copy = nullptr;
  if (own != nullptr && own != INVALID_HANDLE_VALUE &&
      DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return copy;
  }
  return InheritableNullDevice(which == STD_INPUT_HANDLE);
}

void PassOnToStderr(const char* bytes, DWORD size) {
  HANDLE const error = GetStdHandle(STD_ERROR_HANDLE);
  while (size > 0 && error != nullptr && error != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    if (!CurrentWindowsCalls().Write(error, bytes, size, &written) || written == 0) {
      return;  // nobody reads this process's standard error any more
    }
    bytes += written;
    size -= written;
  }
}

// Reads the program's standard error until the pipe is closed, or the
// program has ended and what it left in the pipe is read.
void ReadErrorOutput(HANDLE pipe, HANDLE process, ErrorOutputListener& listener) {
  WindowsCalls& calls = CurrentWindowsCalls();
  std::array<char, 4096> buffer{};
  bool ended = false;
  int readsLeft = kReadsAfterEnd;
  while (readsLeft > 0) {
    DWORD available = 0;
    if (!calls.PeekPipe(pipe, &available)) {
      return;  // closed by every writer
    }
    if (available == 0) {
      if (ended) {
        return;
      }
      ended = calls.WaitFor(process, static_cast<DWORD>(kPipeLookPause.count())) == WAIT_OBJECT_0;
      continue;
    }
    DWORD got = 0;
    if (!calls.Read(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &got) || got == 0) {
      return;
    }
    PassOnToStderr(buffer.data(), got);
    listener.Received(buffer.data(), got);
    if (ended) {
      --readsLeft;
    }
  }
}

}  // namespace

ProgramEnd RunProgram(const std::vector<std::string>& arguments, ErrorOutputListener* errorListener) {
  ProgramEnd end;
  std::wstring application;
  std::wstring commandLine;
  if (!CommandToStart(arguments, application, commandLine, end)) {
    return end;
  }

  // What this process has written so far comes before the program's output.
  static_cast<void>(std::fflush(nullptr));
  FileHandle input(InheritableStandardHandle(STD_INPUT_HANDLE));
  FileHandle output(InheritableStandardHandle(STD_OUTPUT_HANDLE));
  FileHandle errorRead;
  FileHandle errorWrite;
  if (errorListener != nullptr && !OpenProgramPipe(errorRead, errorWrite)) {
    errorRead.Close();
    errorWrite.Close();
    errorListener = nullptr;  // the program gets this process's standard error
  }
  if (!errorWrite.Valid()) {
    errorWrite.Reset(InheritableStandardHandle(STD_ERROR_HANDLE));
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.Get();
  startup.hStdOutput = output.Get();
  startup.hStdError = errorWrite.Get();
  PROCESS_INFORMATION started{};
  // Suspended until it is in the job, so that nothing it starts escapes it.
  // The converters are console programs: started from Explorer, where
  // Quorel has no console, each would open a console window of its own;
  // with one (a terminal), they share it.
  const DWORD console = GetConsoleWindow() == nullptr ? CREATE_NO_WINDOW : 0;
  WindowsCalls& calls = CurrentWindowsCalls();
  if (!calls.Start(application.c_str(), commandLine.data(), CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | console,
                   nullptr, &startup, &started)) {
    end.startError = LastErrorAsErrno();
    return end;
  }
  FileHandle process(started.hProcess);
  FileHandle thread(started.hThread);
  if (ConverterJob() != nullptr) {
    calls.PutInJob(ConverterJob(), process.Get());
  }
  calls.Resume(thread.Get());
  thread.Close();
  // Only the program holds these now.
  input.Close();
  output.Close();
  errorWrite.Close();
  if (errorListener != nullptr) {
    ReadErrorOutput(errorRead.Get(), process.Get(), *errorListener);
  }
  calls.WaitFor(process.Get(), INFINITE);
  DWORD code = 1;
  calls.ExitCode(process.Get(), &code);
  end.code = static_cast<int>(code);
  return end;
}

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
