#include "platform/ProcessStart.h"

#include <windows.h>

#include <cstdio>

namespace {

bool errorUnseen = false;

bool Missing(DWORD which) {
  HANDLE const handle = GetStdHandle(which);
  return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

// Gives the C runtime's stream, and the handle a started program inherits,
// the device `name` ("CONOUT$", "NUL", ...).
void Reopen(DWORD which, FILE* stream, const char* name) {
  const bool reading = which == STD_INPUT_HANDLE;
  FILE* opened = nullptr;
  if (freopen_s(&opened, name, reading ? "r" : "w", stream) != 0 || opened == nullptr) {
    return;
  }
  HANDLE const handle = CreateFileA(name, reading ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  // Kept for the process's life, as the handles Windows gives a program are.
  if (handle != INVALID_HANDLE_VALUE && !SetStdHandle(which, handle)) {
    CloseHandle(handle);
  }
}

}  // namespace

// Quorel is a GUI program, so that starting it from Explorer or a file's
// context menu opens no console window. Started from a terminal, it writes
// its messages, and lets the converters write theirs, to that terminal;
// streams a caller redirected stay as they are.
void PrepareInheritedProcessState() {
  const bool input = Missing(STD_INPUT_HANDLE);
  const bool output = Missing(STD_OUTPUT_HANDLE);
  const bool error = Missing(STD_ERROR_HANDLE);
  // Attached even when every stream was given (quorel.com gives them): the
  // converters then share the terminal rather than each opening a window.
  const bool console = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
  if (input) {
    Reopen(STD_INPUT_HANDLE, stdin, console ? "CONIN$" : "NUL");
  }
  if (output) {
    Reopen(STD_OUTPUT_HANDLE, stdout, console ? "CONOUT$" : "NUL");
  }
  if (error) {
    Reopen(STD_ERROR_HANDLE, stderr, console ? "CONOUT$" : "NUL");
  }
  errorUnseen = error && !console;
}

bool StandardErrorUnseen() { return errorUnseen; }
