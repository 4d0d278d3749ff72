#pragma once

// Puts right what the starting process may have left odd: standard input,
// output or error closed (each is opened on the null device, so that nothing
// meant for them lands in a file opened later) and child-exit signals ignored
// (which would lose the converters' exit statuses). SIGPIPE is ignored from
// here on: a reader of the standard streams that has gone loses the lines,
// and ends nothing.
void PrepareInheritedProcessState();

// Whether what this process writes to its standard error goes where nobody
// sees it: it was started without one (as Windows starts a GUI program from
// Explorer or the Start menu, with no console to attach to), so
// PrepareInheritedProcessState opened it on the null device.
bool StandardErrorUnseen();
