#pragma once

// Whether a process that left something behind (a temporary file, a private
// folder) still runs, so that what it left can be told from what it is
// still using.

// What the system says of a process id, asked without touching the process.
enum class ProcessLook {
  Running,     // it runs (or has ended but is not yet waited for)
  Gone,        // no process has that id
  NotAllowed,  // it runs, but belongs to someone this process may not ask
  Unknown,     // the system could not say
};

// This platform's answer for `pid`.
ProcessLook LookAtProcess(unsigned long pid);

// This process's id.
unsigned long OwnProcessId();

// Whether what process `pid` made was left behind by a process that no
// longer runs: only when the system says plainly that it is gone. Anything
// less certain (another user's process, a question the system would not
// answer) counts as running, so that nothing in use is ever removed; never
// true of this process, nor of id 0, which names none.
bool LeftBehindBy(unsigned long pid);
