#include "platform/ProcessLiveness.h"

#include <windows.h>

#include "platform/windows/WindowsCalls.h"

// Opened only to wait on: that much is granted for the user's own processes.
ProcessLook LookAtProcess(unsigned long pid) {
  WindowsCalls& calls = CurrentWindowsCalls();
  HANDLE const process = calls.OpenToWait(static_cast<DWORD>(pid));
  if (process == nullptr) {
    switch (GetLastError()) {
      case ERROR_INVALID_PARAMETER:
        return ProcessLook::Gone;  // no process has that id
      case ERROR_ACCESS_DENIED:
        return ProcessLook::NotAllowed;
      default:
        return ProcessLook::Unknown;
    }
  }
  const DWORD waited = calls.WaitFor(process, 0);
  calls.Close(process);
  switch (waited) {
    case WAIT_TIMEOUT:
      return ProcessLook::Running;
    case WAIT_OBJECT_0:
      return ProcessLook::Gone;  // ended; a handle someone still holds keeps only its id
    default:
      return ProcessLook::Unknown;
  }
}

unsigned long OwnProcessId() { return GetCurrentProcessId(); }
