#pragma once

#include <sys/types.h>

#include "platform/Process.h"

// How a program ended, from what waitpid() returned and its status.
ProgramEnd EndFromWait(pid_t waited, int status);
