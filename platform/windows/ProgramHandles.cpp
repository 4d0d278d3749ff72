/*
 * Makes the null device and pipe handles for a started program, setting on each whether it can be
 * inherited.
 */
#include "platform/windows/ProgramHandles.h"

#include "platform/windows/WindowsCalls.h"

HANDLE InheritableNullDevice(bool reading) {
  HANDLE const device = CurrentWindowsCalls().Create(L"NUL", reading ? GENERIC_READ : GENERIC_WRITE,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0);
  if (device != INVALID_HANDLE_VALUE && !CurrentWindowsCalls().SetInherit(device, true)) {
    // Saved and put back because closing the handle may change the last error, which the caller
    // reads.
    const DWORD error = GetLastError();
    CurrentWindowsCalls().Close(device);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return device;
}

bool OpenProgramPipe(FileHandle& readEnd, FileHandle& writeEnd) {
  HANDLE reading = nullptr;
  HANDLE writing = nullptr;
  if (!CurrentWindowsCalls().Pipe(&reading, &writing)) {
    return false;
  }
  readEnd.Reset(reading);
  writeEnd.Reset(writing);
  // On failure here both ends are already in the caller's objects.
  return CurrentWindowsCalls().SetInherit(reading, false) != 0;
}
