#pragma once

#include <sys/types.h>

#include "platform/BackgroundProcess.h"
#include "platform/Process.h"
#include "platform/posix/SystemCalls.h"

// Starts a background program (SpawnSetup::background) by fork and exec:
// posix_spawn cannot ask the kernel to end the child with this process, nor
// limit the size of the files it writes. Returns 0, or the errno value of
// the fork or of the exec.
int StartInBackground(const char* path, char* const* argv, const SpawnSetup& setup, pid_t& pid);

// How every background program is started (its output aside), the kept
// converter too: the children it runs have what it has.
SpawnSetup BackgroundSpawnSetup(const BackgroundLimits& limits);

// How a background program ended: the system's file size limit ends one
// that goes past it with SIGXFSZ.
ProgramEnd BackgroundProgramEnd(pid_t waited, int status);
