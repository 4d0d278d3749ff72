#pragma once

#include <windows.h>

// The job every program the runner starts is put in, before it runs: its
// last handle closes with this process however it ends, and with it every
// program in it, so that a converter never outlives Quorel. Null when no
// job could be made.
HANDLE ConverterJob();

// Ends this process with `status` as a console's Ctrl+C ends a program, once
// the programs in the job have ended: they got the request too, through the
// console they share, and have the grace time to end by themselves; those
// still running then are ended with it.
[[noreturn]] void EndWithConverters(DWORD status);
