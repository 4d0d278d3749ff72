#include "process/CommandRunner.h"

ProgramEnd RunCommand(const CommandLine& command) { return RunProgram(command.Arguments()); }
