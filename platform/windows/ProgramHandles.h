#pragma once

#include <windows.h>

#include "platform/windows/FileHandle.h"

// The handles a started program is given in place of standard ones, made
// through WindowsCalls; each false or invalid with the last error set when
// Windows refused it.

// The null device, opened for reading or for writing, for the program to
// inherit.
HANDLE InheritableNullDevice(bool reading);

// A pipe the program writes into and this process reads: only `writeEnd`
// is inherited, so that the pipe ends once the program and what it started
// have ended.
bool OpenProgramPipe(FileHandle& readEnd, FileHandle& writeEnd);
