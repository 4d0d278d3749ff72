#pragma once

#include <windows.h>

// A new job whose programs are all ended when its last handle closes, with
// `moreLimits` (JOB_OBJECT_LIMIT_... flags) besides; null, with the last
// error set, when Windows refused it.
HANDLE NewProgramJob(DWORD moreLimits = 0);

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
