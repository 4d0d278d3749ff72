#pragma once

// This process ignores SIGPIPE from its start (PrepareInheritedProcessState):
// a reader of its standard error that has gone must not end it; the lines
// are lost instead. The programs it starts get SIGPIPE as it was given.
bool PipeSignalWasDefault();
