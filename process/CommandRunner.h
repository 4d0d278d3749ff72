#pragma once

#include "platform/Process.h"
#include "process/CommandLine.h"

// Runs the command with this process's standard streams and waits, without a
// time limit, until it has ended. Reports how the start failed or how the
// program ended; telling the user is the caller's part. With an
// `errorListener` its standard error goes through a pipe (see RunProgram).
ProgramEnd RunCommand(const CommandLine& command, ErrorOutputListener* errorListener = nullptr);
